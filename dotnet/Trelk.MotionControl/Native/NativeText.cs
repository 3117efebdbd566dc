using System;
using System.Runtime.InteropServices;
using System.Text;

namespace Trelk.MotionControl.Native
{
    /// <summary>Texts to and from the library as byte buffers.</summary>
    internal static class NativeText
    {
        /// <summary>zelxAPIGetVersion writes "1.01" and a terminating zero.</summary>
        internal const int VersionBuffer = 5;

        /// <summary>zelxStatusGetSerial writes up to eight hexadecimal digits and a zero.</summary>
        internal const int SerialBuffer = 9;

        /// <summary>zelxAPIGetLastNotification writes up to 1023 characters, no terminating zero.</summary>
        internal const int NotificationBuffer = 1024;

        /// <summary>A zero-terminated text in UTF-8 (a path for zelxAPILoadXMLConfigUTF8, a serial filter).</summary>
        internal static byte[] EncodeUtf8(string text)
        {
            if (text.IndexOf('\0') >= 0)
                throw new ArgumentException($"the text \"{text.Replace("\0", "\\0")}\" holds a zero character", nameof(text));
            var bytes = new byte[Encoding.UTF8.GetByteCount(text) + 1];
            Encoding.UTF8.GetBytes(text, 0, text.Length, bytes, 0);
            return bytes;
        }

        /// <summary>
        /// The text of a buffer up to its first zero byte, or of its first count bytes: in the
        /// library's text encoding, the ANSI code page on Windows, UTF-8 elsewhere.
        /// </summary>
        internal static string Decode(byte[] buffer, int count = -1)
        {
            int length = count >= 0 ? Math.Min(count, buffer.Length) : Array.IndexOf(buffer, (byte)0);
            if (length < 0) length = buffer.Length;
            if (!RuntimeInformation.IsOSPlatform(OSPlatform.Windows)) return Encoding.UTF8.GetString(buffer, 0, length);
            IntPtr native = Marshal.AllocHGlobal(length + 1);
            try
            {
                Marshal.Copy(buffer, 0, native, length);
                return Marshal.PtrToStringAnsi(native, length);
            }
            finally
            {
                Marshal.FreeHGlobal(native);
            }
        }
    }
}
