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

        /// <summary>
        /// A zero-terminated text in the encoding the library reads paths in: the ANSI code
        /// page on Windows (the library widens it with CP_ACP), UTF-8 elsewhere.
        /// </summary>
        internal static byte[] Encode(string text)
        {
            if (text.IndexOf('\0') >= 0)
                throw new ArgumentException($"the text \"{text.Replace("\0", "\\0")}\" holds a zero character", nameof(text));
            IntPtr native = Marshal.StringToHGlobalAnsi(text);
            try
            {
                int length = 0;
                while (Marshal.ReadByte(native, length) != 0) length++;
                var bytes = new byte[length + 1];
                Marshal.Copy(native, bytes, 0, length);
                return bytes;
            }
            finally
            {
                Marshal.FreeHGlobal(native);
            }
        }

        /// <summary>The text of a buffer up to its first zero byte, or of its first count bytes.</summary>
        internal static string Decode(byte[] buffer, int count = -1)
        {
            int length = count >= 0 ? Math.Min(count, buffer.Length) : Array.IndexOf(buffer, (byte)0);
            if (length < 0) length = buffer.Length;
            // The library writes ASCII, and paths as it was given them.
            return Encoding.UTF8.GetString(buffer, 0, length);
        }
    }
}
