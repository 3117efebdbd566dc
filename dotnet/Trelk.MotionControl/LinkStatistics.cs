using Trelk.MotionControl.Native;

namespace Trelk.MotionControl
{
    /// <summary>
    /// How healthy the link is (zelxStatusGetLinkStatistics). The counts up to
    /// <see cref="NewestReplyAgeMilliseconds"/> start from zero with each connection;
    /// <see cref="LinkTimeouts"/> and <see cref="Reconnections"/> count since the context was made; the
    /// exchange's figures (<see cref="ExchangeCyclesRun"/> ...) start again with each start of the
    /// library's exchange thread. Lateness is how late the thread woke after a deadline [us].
    /// </summary>
    public sealed record LinkStatistics(
        uint StatusRequestsSent, uint RepliesCommitted, uint PassedOverForeignSender, uint PassedOverShort,
        uint PassedOverWrongCode, uint PassedOverWrongSession, uint PassedOverEmptyOrOversized,
        uint AcknowledgementsTaken, uint Refusals, uint NoResponses, uint RoundTripsMeasured,
        uint RoundTripMinMicroseconds, uint RoundTripMeanMicroseconds, uint RoundTripMaxMicroseconds,
        uint? NewestReplyAgeMilliseconds, uint LinkTimeouts, uint Reconnections,
        bool ExchangeRunning, uint ExchangePeriodMicroseconds, uint ExchangeCyclesRun, uint ExchangeDeadlinesMissed,
        uint ExchangeLatenessMedianMicroseconds, uint ExchangeLatenessP99Microseconds, uint ExchangeLatenessWorstMicroseconds,
        bool RealtimeGranted, uint EventsDropped)
    {
        /// <summary>Every datagram passed over, whatever the reason.</summary>
        public uint PassedOver => PassedOverForeignSender + PassedOverShort + PassedOverWrongCode
                                  + PassedOverWrongSession + PassedOverEmptyOrOversized;

        internal static LinkStatistics From(in LinkStatisticsNative s) => new LinkStatistics(
            s.StatusRequestsSent, s.RepliesCommitted, s.PassedOverForeignSender, s.PassedOverShort,
            s.PassedOverWrongCode, s.PassedOverWrongSession, s.PassedOverEmptyOrOversized, s.AcknowledgementsTaken,
            s.Refusals, s.NoResponses, s.RoundTripsMeasured, s.RoundTripMinMicroseconds, s.RoundTripMeanMicroseconds,
            s.RoundTripMaxMicroseconds, s.NewestReplyAgeMilliseconds == 0xFFFFFFFF ? null : s.NewestReplyAgeMilliseconds,
            s.LinkTimeouts, s.Reconnections, s.ExchangeRunning != 0, s.ExchangePeriodMicroseconds, s.ExchangeCyclesRun,
            s.ExchangeDeadlinesMissed, s.ExchangeLatenessMedianMicroseconds, s.ExchangeLatenessP99Microseconds,
            s.ExchangeLatenessWorstMicroseconds, s.ExchangeRealtimeGranted != 0, s.EventsDropped);
    }
}
