using System;
using System.Runtime.InteropServices;

namespace Trelk.MotionControl.Native
{
    /// <summary>TRELKEvent, member for member (the library may append members; size says how many it filled).</summary>
    [StructLayout(LayoutKind.Sequential)]
    internal struct EventNative
    {
        internal uint Size;
        internal uint Kind;
        internal int Result;
        internal int Axis;
        internal int SequenceId;
        internal uint Cause;
        internal uint Number;
        internal uint Reserved;
        internal ulong TimeMicroseconds;
        internal IntPtr Text; // zero-terminated, never null; valid during the call only
    }

    /// <summary>The TRELK_EVENT_... kinds (each a bit) and TRELK_CAUSE_... causes of the header.</summary>
    internal static class EventCodes
    {
        internal const uint Notification = 0x01;
        internal const uint LinkUp = 0x02;
        internal const uint LinkDown = 0x04;
        internal const uint Armed = 0x08;
        internal const uint Disarmed = 0x10;
        internal const uint MoveFinished = 0x20;
        internal const uint Status = 0x40;
        internal const uint AllButStatus = 0x3F;

        internal const uint CauseHost = 1;
        internal const uint CauseDisconnect = 10;
        internal const uint CauseDone = 11;

        /// <summary>TRELK_EXCHANGE_REALTIME.</summary>
        internal const uint ExchangeRealtime = 0x1;

        /// <summary>TRELK_EXCHANGE_RECONNECT.</summary>
        internal const uint ExchangeReconnect = 0x2;
    }

    /// <summary>TRELKEventCallback: TRELK_CALL, as every export.</summary>
    [UnmanagedFunctionPointer(NativeMethods.Convention)]
    internal delegate void EventCallback(IntPtr trelkEvent, IntPtr user);
}
