using System;
using System.Collections.Generic;

namespace Trelk.MotionControl
{
    /// <summary>How <see cref="Controller"/> connects; every property has the default the library's tools use.</summary>
    public sealed class ControllerOptions
    {
        /// <summary>The controller's serial number, hexadecimal; "" (the default) takes any controller found.</summary>
        public string SerialFilter { get; set; } = "";

        /// <summary>
        /// Where to look for the controller: addresses ("192.168.10.7"), directed broadcasts
        /// ("10.3.255.255") or host names, tried in order, for a controller the broadcast
        /// cannot reach or one picked by its address. Empty (the default): the broadcast on
        /// every adapter.
        /// </summary>
        public IReadOnlyList<string> Controllers { get; set; } = new string[0];

        /// <summary>The status exchange's period [ms] (default 10).</summary>
        public int CycleMilliseconds { get; set; } = 10;

        /// <summary>A link without a status reply for longer than this is dropped [ms] (default 2000).</summary>
        public int LinkTimeoutMilliseconds { get; set; } = 2000;

        /// <summary>How long the search for a controller is repeated before the connect fails (default 5 s).</summary>
        public TimeSpan ConnectTimeout { get; set; } = TimeSpan.FromSeconds(5);

        /// <summary>
        /// A move whose target lies beyond the axis's soft limit in the configuration file is
        /// refused before anything is sent (default true). Off, the controller runs it up to
        /// its limit and the move raises <see cref="TrelkMoveEndedShortException"/> naming it.
        /// </summary>
        public bool CheckSoftLimitsBeforeSending { get; set; } = true;

        /// <summary>
        /// The library's exchange thread asks for real-time scheduling (Linux: SCHED_FIFO and locked
        /// memory; Windows: a time-critical priority). Where the system refuses, it runs unprivileged
        /// and says so (<see cref="LinkStatistics.RealtimeGranted"/>). Default false.
        /// </summary>
        public bool RealTimeExchange { get; set; }

        /// <summary>
        /// After a pulled cable or a power cycle the library's exchange thread connects again by
        /// itself (TRELK_EXCHANGE_RECONNECT): the same controller, the configuration downloaded
        /// again, the drives left disarmed (it never arms). Another host's session is not taken
        /// back. <see cref="Controller.LinkDown"/> still comes. Default false.
        /// </summary>
        public bool Reconnect { get; set; }
    }
}
