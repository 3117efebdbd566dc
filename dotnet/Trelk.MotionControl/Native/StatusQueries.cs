using System.Collections.Generic;
using System.Linq;

namespace Trelk.MotionControl.Native
{
    /// <summary>The status queries of one context as typed values; a failure raises.</summary>
    internal sealed class StatusQueries
    {
        private static readonly int[] Ports = { 11, 12, 13, 14 };
        private const int EncoderChannels = 16;
        private const int ReadTries = 5;
        private readonly NativeContext context;

        internal StatusQueries(NativeContext context)
        {
            this.context = context;
        }

        private ContextHandle H => context.Handle;

        internal bool Online()
        {
            NativeMethods.zelxStatusIsOnline(H, out byte value);
            return value != 0;
        }

        internal bool Armed() => context.Flag("zelxStatusIsArmed", NativeMethods.zelxStatusIsArmed(H, out byte v), v);

        internal string Serial()
        {
            var text = new byte[NativeText.SerialBuffer];
            context.Query("zelxStatusGetSerial", NativeMethods.zelxStatusGetSerial(H, text));
            return NativeText.Decode(text);
        }

        internal double Position(int axis)
        {
            context.Query("zelxStatusGetAxisPosition", NativeMethods.zelxStatusGetAxisPosition(H, (uint)axis, out double value));
            return value;
        }

        internal double FollowError(int axis)
        {
            context.Query("zelxStatusGetFollowError", NativeMethods.zelxStatusGetFollowError(H, (uint)axis, out double value));
            return value;
        }

        internal int FollowErrorBits()
        {
            context.Query("zelxStatusGetFollowErrorBits", NativeMethods.zelxStatusGetFollowErrorBits(H, out int value));
            return value;
        }

        /// <summary>axis -1: no axis in motion; else the axis is idle and its last motion carried the id.</summary>
        internal bool MotionDone(int axis, int sequenceId) =>
            context.Flag("zelxStatusIsMotionDone", NativeMethods.zelxStatusIsMotionDone(H, axis, sequenceId, out byte v), v);

        internal int SequenceId(int axis)
        {
            context.Query("zelxStatusGetMotionSequenceID", NativeMethods.zelxStatusGetMotionSequenceID(H, (uint)axis, out int value));
            return value;
        }

        /// <summary>Done for the id the axis reports itself means exactly: its motion bit is clear.</summary>
        internal bool InMotion(int axis) => !MotionDone(axis, SequenceId(axis));

        internal bool Moving(int axis) =>
            context.Flag("zelxStatusIsMoving", NativeMethods.zelxStatusIsMoving(H, (uint)axis, out byte v), v);

        internal bool HomeFound(int axis) =>
            context.Flag("zelxStatusIsHomeFound", NativeMethods.zelxStatusIsHomeFound(H, (uint)axis, out byte v), v);

        internal int Encoder(int channel)
        {
            context.Query("zelxStatusGetEncoderCounts", NativeMethods.zelxStatusGetEncoderCounts(H, (uint)channel, out int value));
            return value;
        }

        internal bool Input(int port, int bit) =>
            context.Flag("zelxStatusGetDigitalInput", NativeMethods.zelxStatusGetDigitalInput(H, (uint)port, (uint)bit, out byte v), v);

        internal bool Output(int port, int bit) =>
            context.Flag("zelxStatusGetDigitalOutput", NativeMethods.zelxStatusGetDigitalOutput(H, (uint)port, (uint)bit, out byte v), v);

        internal LinkStatistics LinkStatistics()
        {
            var native = new LinkStatisticsNative { Size = (uint)System.Runtime.InteropServices.Marshal.SizeOf<LinkStatisticsNative>() };
            context.Query("zelxStatusGetLinkStatistics", NativeMethods.zelxStatusGetLinkStatistics(H, ref native));
            return Trelk.MotionControl.LinkStatistics.From(native);
        }

        private uint RepliesCommitted()
        {
            var native = new LinkStatisticsNative { Size = (uint)System.Runtime.InteropServices.Marshal.SizeOf<LinkStatisticsNative>() };
            NativeMethods.zelxStatusGetLinkStatistics(H, ref native);
            return native.RepliesCommitted;
        }

        /// <summary>
        /// Every field of the committed status from one status reply: read again while a
        /// newer reply was committed halfway through (the count of committed replies tells).
        /// </summary>
        internal ControllerStatus Snapshot()
        {
            ControllerStatus status;
            int tries = 0;
            uint before;
            do
            {
                before = RepliesCommitted();
                status = ReadAll();
            } while (RepliesCommitted() != before && ++tries < ReadTries);
            return status;
        }

        private ControllerStatus ReadAll()
        {
            var axes = Enumerable.Range(0, Axes.Count).Select(axis =>
            {
                int sequenceId = SequenceId(axis);
                return new AxisStatus(Axes.Name(axis), Position(axis), !MotionDone(axis, sequenceId), Moving(axis),
                                      sequenceId, HomeFound(axis), FollowError(axis));
            }).ToList();
            var inputs = new Dictionary<int, int>();
            var outputs = new Dictionary<int, int>();
            foreach (int port in Ports)
            {
                inputs[port] = Enumerable.Range(0, 16).Sum(bit => Input(port, bit) ? 1 << bit : 0);
                outputs[port] = Enumerable.Range(0, 8).Sum(bit => Output(port, bit) ? 1 << bit : 0);
            }
            var encoders = Enumerable.Range(0, EncoderChannels).Select(Encoder).ToList();
            return new ControllerStatus(Serial(), Armed(), FollowErrorBits(), axes, inputs, outputs, encoders);
        }
    }
}
