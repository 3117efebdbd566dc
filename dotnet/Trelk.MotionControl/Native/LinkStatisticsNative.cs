using System.Runtime.InteropServices;

namespace Trelk.MotionControl.Native
{
    /// <summary>TRELKLinkStatistics, member for member; <see cref="Size"/> is set by the caller.</summary>
    [StructLayout(LayoutKind.Sequential)]
    internal struct LinkStatisticsNative
    {
        internal uint Size;
        internal uint StatusRequestsSent;
        internal uint RepliesCommitted;
        internal uint PassedOverForeignSender;
        internal uint PassedOverShort;
        internal uint PassedOverWrongCode;
        internal uint PassedOverWrongSession;
        internal uint PassedOverEmptyOrOversized;
        internal uint AcknowledgementsTaken;
        internal uint Refusals;
        internal uint NoResponses;
        internal uint RoundTripsMeasured;
        internal uint RoundTripMinMicroseconds;
        internal uint RoundTripMeanMicroseconds;
        internal uint RoundTripMaxMicroseconds;
        internal uint NewestReplyAgeMilliseconds;
        internal uint LinkTimeouts;
        internal uint Reconnections;
        // Appended with the library's own exchange.
        internal uint ExchangeRunning;
        internal uint ExchangePeriodMicroseconds;
        internal uint ExchangeCyclesRun;
        internal uint ExchangeDeadlinesMissed;
        internal uint ExchangeLatenessWorstMicroseconds;
        internal uint ExchangeLatenessP99Microseconds;
        internal uint ExchangeRealtimeGranted;
        internal uint EventsDropped;
        internal uint ExchangeLatenessMedianMicroseconds;
    }
}
