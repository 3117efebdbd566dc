using System;
using System.Runtime.InteropServices;

namespace Trelk.MotionControl.Native
{
    /// <summary>
    /// A TRELKContext*: one library state of its own (configuration, link, status,
    /// notifications). Released by zelxAPIContextDestroy, which disposes of the context
    /// (a disarm if it is still online); the runtime never hands a released handle to an
    /// export, and the library never reuses a handle.
    /// </summary>
    internal sealed class ContextHandle : SafeHandle
    {
        /// <summary>Made by the marshaller for zelxAPIContextCreate's out-value.</summary>
        public ContextHandle() : base(IntPtr.Zero, ownsHandle: true)
        {
        }

        /// <inheritdoc/>
        public override bool IsInvalid => handle == IntPtr.Zero;

        /// <inheritdoc/>
        protected override bool ReleaseHandle() =>
            NativeMethods.zelxAPIContextDestroy(handle) == (int)ResultCode.Ok;
    }
}
