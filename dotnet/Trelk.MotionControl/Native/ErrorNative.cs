using System.Runtime.InteropServices;

namespace Trelk.MotionControl.Native
{
    /// <summary>TRELKError, member for member; <see cref="Size"/> is set by the caller.</summary>
    [StructLayout(LayoutKind.Sequential)]
    internal struct ErrorNative
    {
        internal uint Size;
        internal int Result;
        internal uint ControllerCode;
        internal byte HasControllerCode;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 3)]
        internal byte[] Reserved;
        internal int Axis;
        internal int Port;
        internal uint Failures;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 64)]
        internal byte[] Operation;
        [MarshalAs(UnmanagedType.ByValArray, SizeConst = 1024)]
        internal byte[] Text;
    }
}
