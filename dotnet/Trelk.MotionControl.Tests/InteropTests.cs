using System.Reflection;
using System.Runtime.InteropServices;
using System.Text.RegularExpressions;
using Trelk.MotionControl.Native;

namespace Trelk.MotionControl.Tests;

/// <summary>The P/Invoke declarations against the header, and the loader's checks of a library file.</summary>
public class InteropTests
{
    private static readonly Dictionary<string, Type> CTypes = new()
    {
        ["int32_t"] = typeof(int),
        ["uint32_t"] = typeof(uint),
        ["double"] = typeof(double),
        ["uint8_t*"] = typeof(byte).MakeByRefType(),
        ["int32_t*"] = typeof(int).MakeByRefType(),
        ["double*"] = typeof(double).MakeByRefType(),
        ["const char*"] = typeof(byte[]),
        ["char*"] = typeof(byte[]),
        ["TRELKContext*"] = typeof(ContextHandle),
        ["TRELKContext**"] = typeof(ContextHandle).MakeByRefType(),
        ["TRELKLinkStatistics*"] = typeof(LinkStatisticsNative).MakeByRefType(),
        ["TRELKError*"] = typeof(ErrorNative).MakeByRefType(),
        ["TRELKEventCallback"] = typeof(EventCallback),
        ["void*"] = typeof(IntPtr),
    };

    private static Dictionary<string, List<string>> HeaderExports()
    {
        string header = File.ReadAllText(Path.Combine(Paths.Repository, "include", "TRELKMotionControlAPI.h"));
        return Regex.Matches(header, @"TRELK_API int32_t TRELK_CALL (\w+)\(([^)]*)\);")
            .ToDictionary(m => m.Groups[1].Value, m =>
            {
                string arguments = Regex.Replace(m.Groups[2].Value, @"\s+", " ").Trim();
                return arguments == "void" ? new List<string>() : arguments.Split(',')
                    .Select(a => Regex.Replace(Regex.Match(a.Trim(), @"^(.*?)\s*\w+$").Groups[1].Value, @"\s*\*", "*")).ToList();
            });
    }

    [Fact]
    public void Every_export_of_the_header_is_declared_with_its_argument_types_and_convention()
    {
        var header = HeaderExports();
        var declared = typeof(NativeMethods).GetMethods(BindingFlags.Static | BindingFlags.NonPublic)
            .Where(m => m.GetCustomAttribute<DllImportAttribute>() != null).ToDictionary(m => m.Name);
        Assert.True(header.Count >= 70, $"the header parse found {header.Count} exports");
        Assert.Equal(header.Keys.OrderBy(k => k), declared.Keys.OrderBy(k => k));
        foreach (var (name, arguments) in header)
        {
            MethodInfo method = declared[name];
            var attribute = method.GetCustomAttribute<DllImportAttribute>()!;
            Assert.Equal("TRELKMotionControlAPI", attribute.Value);
            Assert.Equal(CallingConvention.StdCall, attribute.CallingConvention);
            Assert.True(attribute.ExactSpelling, name);
            Assert.Equal(typeof(int), method.ReturnType);
            var expected = arguments.Select(a => CTypes[a]).ToList();
            // The destroy is called from the handle's release, with the raw pointer; the default
            // context is never destroyed, so it is no releasing handle.
            if (name == "zelxAPIContextDestroy") expected[0] = typeof(IntPtr);
            // The default context is never destroyed: no releasing handle.
            if (name == "zelxAPIDefaultContext") expected[0] = typeof(IntPtr).MakeByRefType();
            Assert.Equal(expected, method.GetParameters().Select(p => p.ParameterType).ToList());
        }
    }

    private static readonly Dictionary<string, int> CSizes = new()
    {
        ["uint8_t"] = 1, ["char"] = 1, ["int32_t"] = 4, ["uint32_t"] = 4, ["uint64_t"] = 8, ["const char*"] = IntPtr.Size,
    };

    /// <summary>The members of a struct of the header: (name, offset) by the C layout rules, and its size.</summary>
    private static (List<(string Name, int Offset)> Members, int Size) HeaderStruct(string name)
    {
        string header = File.ReadAllText(Path.Combine(Paths.Repository, "include", "TRELKMotionControlAPI.h"));
        header = Regex.Replace(header, @"/\*.*?\*/", "", RegexOptions.Singleline);
        string body = Regex.Match(header, @"typedef struct " + name + @" \{(.*?)\} " + name + ";", RegexOptions.Singleline).Groups[1].Value;
        var members = new List<(string, int)>();
        int offset = 0, alignment = 1;
        foreach (string declaration in body.Split(';').Select(d => Regex.Replace(d, @"\s+", " ").Trim()).Where(d => d.Length > 0))
        {
            Match m = Regex.Match(declaration, @"^(.*?)\s*(\w+)(?:\[(\d+)\])?$");
            string type = Regex.Replace(m.Groups[1].Value, @"\s*\*", "*");
            int size = CSizes[type], count = m.Groups[3].Success ? int.Parse(m.Groups[3].Value) : 1;
            offset = (offset + size - 1) / size * size;
            alignment = Math.Max(alignment, size);
            members.Add((m.Groups[2].Value, offset));
            offset += size * count;
        }
        return (members, (offset + alignment - 1) / alignment * alignment);
    }

    public static TheoryData<string, Type> Structs => new()
    {
        { "TRELKLinkStatistics", typeof(LinkStatisticsNative) },
        { "TRELKError", typeof(ErrorNative) },
        { "TRELKEvent", typeof(EventNative) },
    };

    [Theory]
    [MemberData(nameof(Structs))]
    public void Each_struct_has_the_headers_members_at_the_headers_offsets(string name, Type mirror)
    {
        var (members, size) = HeaderStruct(name);
        Assert.NotEmpty(members);
        var fields = mirror.GetFields(BindingFlags.Instance | BindingFlags.NonPublic).Select(f => f.Name).ToList();
        Assert.Equal(members.Select(m => m.Name.ToLowerInvariant()), fields.Select(f => f.ToLowerInvariant()));
        foreach (var (member, offset) in members)
            Assert.True(offset == (int)Marshal.OffsetOf(mirror, fields.First(f => f.Equals(member, StringComparison.OrdinalIgnoreCase))),
                        $"{name}.{member}: offset {offset} in the header");
        Assert.Equal(size, Marshal.SizeOf(mirror));
    }

    private static string Fake(string name, byte[] bytes)
    {
        string path = Path.Combine(Path.GetTempPath(), $"trelk-{Guid.NewGuid():N}-{name}");
        File.WriteAllBytes(path, bytes);
        return path;
    }

    internal static byte[] Pe(ushort machine)
    {
        var bytes = new byte[0x90];
        bytes[0] = (byte)'M';
        bytes[1] = (byte)'Z';
        BitConverter.GetBytes(0x80).CopyTo(bytes, 0x3C);
        "PE\0\0"u8.ToArray().CopyTo(bytes, 0x80);
        BitConverter.GetBytes(machine).CopyTo(bytes, 0x84);
        return bytes;
    }

    internal static byte[] Elf(byte elfClass, ushort machine)
    {
        var bytes = new byte[64];
        new byte[] { 0x7F, (byte)'E', (byte)'L', (byte)'F', elfClass, 1 }.CopyTo(bytes, 0);
        BitConverter.GetBytes(machine).CopyTo(bytes, 18);
        return bytes;
    }

    public static TheoryData<string, byte[], bool, Architecture, string?> Images => new()
    {
        { "x86 DLL in a 64-bit process", Pe(0x014C), true, Architecture.X64,
          "is a 32-bit Windows DLL for X86; this 64-bit process (X64) needs a 64-bit Windows DLL for X64" },
        { "x64 DLL in a 32-bit process", Pe(0x8664), true, Architecture.X86,
          "is a 64-bit Windows DLL for X64; this 32-bit process (X86) needs a 32-bit Windows DLL for X86" },
        { "x64 DLL in a 64-bit process", Pe(0x8664), true, Architecture.X64, null },
        { "x86 DLL in a 32-bit process", Pe(0x014C), true, Architecture.X86, null },
        { "armhf library on x86-64 Linux", Elf(1, 40), false, Architecture.X64, "is a 32-bit ELF library for Arm" },
        { "x86-64 library on x86-64 Linux", Elf(2, 62), false, Architecture.X64, null },
        { "a Windows DLL on Linux", Pe(0x8664), false, Architecture.X64, "is a 64-bit Windows DLL for X64" },
        { "not a library at all", "#!/bin/sh\necho hello, this is no library\n"u8.ToArray(), false, Architecture.X64,
          "is not a native library" },
    };

    [Theory]
    [MemberData(nameof(Images))]
    public void A_library_file_of_another_bitness_is_named_with_the_process_before_it_is_loaded(
        string what, byte[] image, bool windows, Architecture process, string? expected)
    {
        string path = Fake(what.Replace(' ', '-'), image);
        try
        {
            string? mismatch = NativeLibraryLoader.Mismatch(path, windows, process);
            if (expected == null)
            {
                Assert.Null(mismatch);
            }
            else
            {
                Assert.NotNull(mismatch);
                Assert.StartsWith(path, mismatch);
                Assert.Contains(expected, mismatch);
            }
        }
        finally
        {
            File.Delete(path);
        }
    }

    [Fact]
    public void The_library_under_test_passes_the_check_for_this_process()
    {
        string library = Paths.Required("TRELK_LIBRARY");
        Assert.Null(NativeLibraryLoader.Mismatch(library, OperatingSystem.IsWindows(), RuntimeInformation.ProcessArchitecture));
    }
}
