using System;
using System.Runtime.InteropServices;

namespace Trelk.MotionControl.Native
{
    /// <summary>
    /// Every export of TRELKMotionControlAPI.h, argument for argument. Each returns a result
    /// code (<see cref="ResultCode"/>). Texts travel as byte buffers: an input is
    /// zero-terminated (<see cref="NativeText.EncodeUtf8"/>), an output buffer has the room the
    /// header states (<see cref="NativeText"/>). Out-values are written only on RESULT_OK unless the
    /// header says otherwise.
    /// </summary>
    internal static class NativeMethods
    {
        /// <summary>The library's base name: TRELKMotionControlAPI.dll on Windows,
        /// libTRELKMotionControlAPI.so on Linux (<see cref="NativeLibraryLoader"/> finds it).</summary>
        internal const string Library = "TRELKMotionControlAPI";

        /// <summary>TRELK_CALL: __stdcall on Windows (on x64 it names the one convention); on Linux
        /// the runtime treats StdCall as the platform's one convention, as the header does.</summary>
        internal const CallingConvention Convention = CallingConvention.StdCall;

        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelAPIInitialize();
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelAPIDispose();
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelAPIGetVersion(byte[] version);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelAPIOpenConsole();
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelAPIGetConsoleQuitEvent(out int fd);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelAPIGetLastNotification(byte[] buffer, out int length);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelAPILoadXMLConfig(byte[] path);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelAPILoadXMLConfigUTF8(byte[] path);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelAPIDownloadConfig();
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelAPIConnect(byte[] serialFilter, int cyclePeriod, int linkTimeout);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelAPIDisconnect();
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelCmdArm(int armParameter);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelCmdDisarm();
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelCmdDataExchange();
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelCmdExecuteMove(uint axis, double position, double speed, double acceleration, int moveType, int sequenceId);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelCmdCancelMove(uint axis, int cancelOption);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelCmdExecuteHoming(uint axis, double position, double speed, double acceleration, int reverse);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelCmdSetDACOutput(int unused, double voltage);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelCmdSetDigitalOutput(uint port, uint bit, int state);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelCmdClearAxisPosition(int axis);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelCmdClearEncoderCounts(int channel);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelStatusIsOnline(out byte value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelStatusIsArmed(out byte value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelStatusGetSerial(byte[] text);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelStatusGetFollowError(uint axis, out double value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelStatusGetFollowErrorBits(out int value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelStatusIsHomeFound(uint axis, out byte value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelStatusIsMoving(uint axis, out byte value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelStatusGetAxisPosition(uint axis, out double value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelStatusIsMotionDone(int axis, int sequenceId, out byte value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelStatusGetMotionSequenceID(uint axis, out int value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelStatusGetEncoderCounts(uint channel, out int value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelStatusGetDigitalInput(uint port, uint bit, out byte value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelStatusGetDigitalOutput(uint port, uint bit, out byte value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelStatusGetLinkStatistics(ref LinkStatisticsNative statistics);

        // ---- Contexts: the twins take the context first ----
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxAPIContextCreate(out ContextHandle context);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxAPIContextDestroy(IntPtr context);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxAPIInitialize(ContextHandle context);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxAPIDispose(ContextHandle context);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxAPIGetVersion(ContextHandle context, byte[] version);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxAPIOpenConsole(ContextHandle context);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxAPIGetConsoleQuitEvent(ContextHandle context, out int fd);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxAPIGetLastNotification(ContextHandle context, byte[] buffer, out int length);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxAPILoadXMLConfig(ContextHandle context, byte[] path);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxAPILoadXMLConfigUTF8(ContextHandle context, byte[] path);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxAPIDownloadConfig(ContextHandle context);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxAPIConnect(ContextHandle context, byte[] serialFilter, int cyclePeriod, int linkTimeout);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxAPIDisconnect(ContextHandle context);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxAPIConnectTo(ContextHandle context, byte[] controllers, byte[] serialFilter,
                                                    int cyclePeriod, int linkTimeout, uint flags);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxCmdArm(ContextHandle context, int armParameter);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxCmdDisarm(ContextHandle context);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxCmdDataExchange(ContextHandle context);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxCmdExecuteMove(ContextHandle context, uint axis, double position, double speed, double acceleration, int moveType, int sequenceId);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxCmdCancelMove(ContextHandle context, uint axis, int cancelOption);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxCmdExecuteHoming(ContextHandle context, uint axis, double position, double speed, double acceleration, int reverse);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxCmdSetDACOutput(ContextHandle context, int unused, double voltage);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxCmdSetDigitalOutput(ContextHandle context, uint port, uint bit, int state);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxCmdClearAxisPosition(ContextHandle context, int axis);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxCmdClearEncoderCounts(ContextHandle context, int channel);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxStatusIsOnline(ContextHandle context, out byte value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxStatusIsArmed(ContextHandle context, out byte value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxStatusGetSerial(ContextHandle context, byte[] text);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxStatusGetFollowError(ContextHandle context, uint axis, out double value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxStatusGetFollowErrorBits(ContextHandle context, out int value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxStatusIsHomeFound(ContextHandle context, uint axis, out byte value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxStatusIsMoving(ContextHandle context, uint axis, out byte value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxStatusGetAxisPosition(ContextHandle context, uint axis, out double value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxStatusIsMotionDone(ContextHandle context, int axis, int sequenceId, out byte value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxStatusGetMotionSequenceID(ContextHandle context, uint axis, out int value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxStatusGetEncoderCounts(ContextHandle context, uint channel, out int value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxStatusGetDigitalInput(ContextHandle context, uint port, uint bit, out byte value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxStatusGetDigitalOutput(ContextHandle context, uint port, uint bit, out byte value);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxStatusGetLinkStatistics(ContextHandle context, ref LinkStatisticsNative statistics);

        // ---- Without a plain twin ----
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxAPIDefaultContext(out IntPtr context);

        // ---- Errors, events and the library's own exchange (contexts only) ----
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxAPIGetLastError(ContextHandle context, ref ErrorNative error);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxAPISetEventCallback(ContextHandle context, EventCallback? callback, IntPtr user, uint kinds);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxAPIStartExchange(ContextHandle context, uint periodMicroseconds, uint flags);
        [DllImport(Library, CallingConvention = Convention, ExactSpelling = true)]
        internal static extern int zelxAPIStopExchange(ContextHandle context);
    }
}
