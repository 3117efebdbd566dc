using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Reflection;
using System.Runtime.InteropServices;

namespace Trelk.MotionControl.Native
{
    /// <summary>
    /// Loads the native library that fits the process before the first call, so that
    /// every DllImport of <see cref="NativeMethods"/> binds to it:
    /// <list type="bullet">
    /// <item>the file TRELK_LIBRARY names, when that variable is set;</item>
    /// <item>beside the program: x64\ or x86\ (where the package's build targets copy
    /// the DLLs for a .NET Framework project), runtimes/&lt;rid&gt;/native/, the program's folder;</item>
    /// <item>the runtime's own probing (the package's runtimes/ assets);</item>
    /// <item>on Linux the installed package's libTRELKMotionControlAPI.so.1, which has no
    /// unversioned name without the development package.</item>
    /// </list>
    /// A file of the wrong bitness or processor, or none at all, raises a
    /// <see cref="TrelkLibraryLoadException"/> naming the files and the process.
    /// </summary>
    internal static class NativeLibraryLoader
    {
        /// <summary>Names the library file to load, overriding the search.</summary>
        internal const string EnvironmentVariable = "TRELK_LIBRARY";

        private const string VersionedLinuxName = "libTRELKMotionControlAPI.so.1";

        private static readonly object Gate = new object();
        private static IntPtr loaded;

        /// <summary>Loads the library once; later calls return at once.</summary>
        internal static void EnsureLoaded()
        {
            lock (Gate)
            {
                if (loaded != IntPtr.Zero) return;
                loaded = Load();
                RegisterResolver();
            }
        }

        /// <summary>The process as the loader sees it: "64-bit process (X64)".</summary>
        internal static string DescribeProcess() =>
            $"{(Environment.Is64BitProcess ? 64 : 32)}-bit process ({RuntimeInformation.ProcessArchitecture})";

        /// <summary>
        /// Null when the file at path can be loaded into this process, else why not
        /// (the file's header against the process's bitness and processor).
        /// </summary>
        internal static string? Mismatch(string path, bool windows, Architecture process)
        {
            NativeImage? image;
            try
            {
                image = NativeImage.Read(path);
            }
            catch (Exception error) when (error is IOException || error is UnauthorizedAccessException)
            {
                return $"{path} cannot be read: {error.Message}";
            }
            if (image == null) return $"{path} is not a native library";
            string wanted = windows ? "Windows DLL" : "ELF library";
            if (image.Format != wanted || image.Architecture != process)
            {
                int bits = process == Architecture.X64 || process == Architecture.Arm64 ? 64 : 32;
                return $"{path} is {image.Describe()}; this {bits}-bit process ({process}) needs a {bits}-bit {wanted} for {process}";
            }
            return null;
        }

        private static bool IsWindows => RuntimeInformation.IsOSPlatform(OSPlatform.Windows);

        private static string FileName => IsWindows ? "TRELKMotionControlAPI.dll" : "libTRELKMotionControlAPI.so";

        private static IntPtr Load()
        {
            string? chosen = Environment.GetEnvironmentVariable(EnvironmentVariable);
            if (!string.IsNullOrEmpty(chosen))
            {
                if (!File.Exists(chosen))
                    throw new TrelkLibraryLoadException($"{EnvironmentVariable} names {chosen}, which does not exist");
                return LoadChecked(chosen!);
            }
            var tried = new List<string>();
            foreach (string candidate in Candidates())
            {
                if (!File.Exists(candidate))
                {
                    tried.Add(candidate);
                    continue;
                }
                return LoadChecked(candidate);
            }
            // The runtime's probing (deps.json, the system's search path), then the installed package.
            var names = new List<string> { FileName };
            if (!IsWindows) names.Add(VersionedLinuxName);
            foreach (string name in names)
            {
                if (TryLoadByName(name, out IntPtr handle, out string? why)) return handle;
                tried.Add(why == null ? name : $"{name} ({why})");
            }
            throw new TrelkLibraryLoadException(
                $"the TRELK Motion Control library was not found for this {DescribeProcess()}; tried: {string.Join(", ", tried)}. "
                + (IsWindows
                    ? "Reference the Trelk.MotionControl package (it carries x64 and x86 DLLs) or put the TRELKMotionControlAPI.dll of the process's bitness beside the program."
                    : "Install the library's package (libtrelkmotioncontrolapi1) or set TRELK_LIBRARY to the library's path."));
        }

        private static IEnumerable<string> Candidates()
        {
            string rid = RuntimeIdentifier();
            string folder = IsWindows ? ArchitectureFolder() : rid;
            var roots = new[] { AppContext.BaseDirectory, Path.GetDirectoryName(typeof(NativeLibraryLoader).Assembly.Location) }
                .Where(root => !string.IsNullOrEmpty(root)).Distinct();
            foreach (string root in roots!)
            {
                if (IsWindows) yield return Path.Combine(root, folder, FileName);
                yield return Path.Combine(root, "runtimes", rid, "native", FileName);
                yield return Path.Combine(root, FileName);
            }
        }

        private static string ArchitectureFolder() => RuntimeInformation.ProcessArchitecture switch
        {
            Architecture.X86 => "x86",
            Architecture.X64 => "x64",
            Architecture.Arm64 => "arm64",
            _ => RuntimeInformation.ProcessArchitecture.ToString().ToLowerInvariant(),
        };

        private static string RuntimeIdentifier()
        {
            string os = IsWindows ? "win" : RuntimeInformation.IsOSPlatform(OSPlatform.OSX) ? "osx" : "linux";
            string architecture = RuntimeInformation.ProcessArchitecture switch
            {
                Architecture.X86 => "x86",
                Architecture.X64 => "x64",
                Architecture.Arm => "arm",
                Architecture.Arm64 => "arm64",
                _ => RuntimeInformation.ProcessArchitecture.ToString().ToLowerInvariant(),
            };
            return $"{os}-{architecture}";
        }

        private static IntPtr LoadChecked(string path)
        {
            string full = Path.GetFullPath(path);
            string? mismatch = Mismatch(full, IsWindows, RuntimeInformation.ProcessArchitecture);
            if (mismatch != null) throw new TrelkLibraryLoadException(mismatch);
            if (TryLoadByName(full, out IntPtr handle, out string? why)) return handle;
            throw new TrelkLibraryLoadException($"{full} could not be loaded into this {DescribeProcess()}: {why}");
        }

        // ---- the platform's loader -------------------------------------------------------

        // NativeLibrary exists from .NET Core 3.0 on; .NET Framework (Windows only) has
        // LoadLibrary, after which a DllImport of the same base name binds to that module.
        private static readonly Type? NativeLibraryType =
            Type.GetType("System.Runtime.InteropServices.NativeLibrary, System.Runtime.InteropServices", throwOnError: false)
            ?? typeof(object).Assembly.GetType("System.Runtime.InteropServices.NativeLibrary", throwOnError: false);

        private static bool TryLoadByName(string name, out IntPtr handle, out string? why)
        {
            handle = IntPtr.Zero;
            why = null;
            if (NativeLibraryType != null)
            {
                MethodInfo load = NativeLibraryType.GetMethod("Load", new[] { typeof(string) })!;
                try
                {
                    handle = (IntPtr)load.Invoke(null, new object[] { name })!;
                    return true;
                }
                catch (TargetInvocationException error)
                {
                    why = error.InnerException?.Message ?? error.Message;
                    return false;
                }
            }
            if (IsWindows)
            {
                handle = LoadLibraryW(name);
                if (handle != IntPtr.Zero) return true;
                int code = Marshal.GetLastWin32Error();
                why = code == 193 ? "not a DLL of this process's bitness (error 193)" : $"Windows error {code}";
                return false;
            }
            why = "this runtime has no NativeLibrary";
            return false;
        }

        // Hands the loaded module to every DllImport of this assembly where the runtime asks.
        private static void RegisterResolver()
        {
            if (NativeLibraryType == null) return;
            Type? resolverType = NativeLibraryType.Assembly.GetType("System.Runtime.InteropServices.DllImportResolver");
            MethodInfo? register = NativeLibraryType.GetMethod("SetDllImportResolver");
            if (resolverType == null || register == null) return;
            Delegate resolver = Delegate.CreateDelegate(resolverType,
                typeof(NativeLibraryLoader).GetMethod(nameof(Resolve), BindingFlags.NonPublic | BindingFlags.Static)!);
            register.Invoke(null, new object[] { typeof(NativeLibraryLoader).Assembly, resolver });
        }

        private static IntPtr Resolve(string name, Assembly assembly, DllImportSearchPath? searchPath) =>
            name == NativeMethods.Library ? loaded : IntPtr.Zero;

        [DllImport("kernel32", CharSet = CharSet.Unicode, SetLastError = true, ExactSpelling = true)]
        private static extern IntPtr LoadLibraryW(string fileName);
    }
}
