using System;
using System.IO;
using System.Runtime.InteropServices;

namespace Trelk.MotionControl.Native
{
    /// <summary>
    /// What a native library file was built for, read from its header (a Windows PE image
    /// or an ELF object), so that a library of the wrong bitness is named before the
    /// system loader refuses it with a bare BadImageFormatException.
    /// </summary>
    internal sealed record NativeImage(string Format, Architecture? Architecture, int Bits)
    {
        /// <summary>"a 32-bit Windows DLL for x86", "a 64-bit ELF library for Arm64", ...</summary>
        public string Describe() =>
            $"a {Bits}-bit {Format} for {(Architecture?.ToString() ?? "an unknown processor")}";

        /// <summary>The header of the file at path, or null when it is neither format.</summary>
        public static NativeImage? Read(string path)
        {
            using var file = File.OpenRead(path);
            var head = new byte[64];
            if (file.Read(head, 0, head.Length) < 20) return null;
            if (head[0] == 0x7F && head[1] == (byte)'E' && head[2] == (byte)'L' && head[3] == (byte)'F')
                return ReadElf(head);
            if (head[0] == (byte)'M' && head[1] == (byte)'Z' && head.Length >= 64)
                return ReadPe(file, BitConverter.ToInt32(head, 0x3C));
            return null;
        }

        private static NativeImage ReadElf(byte[] head)
        {
            int bits = head[4] == 2 ? 64 : 32; // EI_CLASS
            bool bigEndian = head[5] == 2;     // EI_DATA
            int machine = bigEndian ? head[18] << 8 | head[19] : head[18] | head[19] << 8; // e_machine
            Architecture? architecture = machine switch
            {
                3 => System.Runtime.InteropServices.Architecture.X86,
                62 => System.Runtime.InteropServices.Architecture.X64,
                40 => System.Runtime.InteropServices.Architecture.Arm,
                183 => System.Runtime.InteropServices.Architecture.Arm64,
                _ => null,
            };
            return new NativeImage("ELF library", architecture, bits);
        }

        private static NativeImage? ReadPe(Stream file, int peOffset)
        {
            var header = new byte[6];
            if (peOffset <= 0) return null;
            file.Seek(peOffset, SeekOrigin.Begin);
            if (file.Read(header, 0, header.Length) < header.Length) return null;
            if (header[0] != (byte)'P' || header[1] != (byte)'E' || header[2] != 0 || header[3] != 0) return null;
            int machine = header[4] | header[5] << 8; // IMAGE_FILE_HEADER.Machine
            return machine switch
            {
                0x014C => new NativeImage("Windows DLL", System.Runtime.InteropServices.Architecture.X86, 32),
                0x8664 => new NativeImage("Windows DLL", System.Runtime.InteropServices.Architecture.X64, 64),
                0x01C4 => new NativeImage("Windows DLL", System.Runtime.InteropServices.Architecture.Arm, 32),
                0xAA64 => new NativeImage("Windows DLL", System.Runtime.InteropServices.Architecture.Arm64, 64),
                _ => new NativeImage("Windows DLL", null, 0),
            };
        }
    }
}
