using System;

namespace Trelk.MotionControl
{
    /// <summary>A notification the library posted (<see cref="Controller.Notification"/>).</summary>
    public sealed class NotificationEventArgs : EventArgs
    {
        internal NotificationEventArgs(string text) { Text = text; }

        /// <summary>The notification's text, as the library posted it.</summary>
        public string Text { get; }
    }

    /// <summary>The link to the controller was dropped (<see cref="Controller.LinkDown"/>).</summary>
    public sealed class LinkDownEventArgs : EventArgs
    {
        internal LinkDownEventArgs(ResultCode cause, string? text) { Cause = cause; Text = text; }

        /// <summary>Why, as a result code: Offline (link timeout, disconnect), SessionMismatch, ControllerError (firmware refused).</summary>
        public ResultCode Cause { get; }

        /// <summary>Why, as the library said it ("ERROR: Connection has timed out."), or null.</summary>
        public string? Text { get; }
    }

    /// <summary>Why the drives were disarmed.</summary>
    public enum DisarmCause
    {
        /// <summary>This host disarmed (<see cref="Controller.Disarm"/>, a download, Dispose).</summary>
        Host = 1,
        /// <summary>The E-stop input.</summary>
        EStop = 2,
        /// <summary>A following-error trip; <see cref="DisarmedEventArgs.Axis"/> is the lowest axis that tripped.</summary>
        FollowingError = 3,
        /// <summary>The controller's link or DAC watchdog.</summary>
        Watchdog = 4,
        /// <summary>A limit switch; <see cref="DisarmedEventArgs.Axis"/> is its motor.</summary>
        LimitSwitch = 5,
        /// <summary>The controller disarmed for a reason it did not report.</summary>
        Other = 6,
    }

    /// <summary>The drives were disarmed (<see cref="Controller.Disarmed"/>).</summary>
    public sealed class DisarmedEventArgs : EventArgs
    {
        internal DisarmedEventArgs(DisarmCause cause, string? axis, string? text) { Cause = cause; Axis = axis; Text = text; }

        /// <summary>Why.</summary>
        public DisarmCause Cause { get; }

        /// <summary>True when this host asked for it (<see cref="Cause"/> is <see cref="DisarmCause.Host"/>).</summary>
        public bool ByHost => Cause == DisarmCause.Host;

        /// <summary>The axis a following-error trip or a limit switch disarmed for ("X" .. "E"), else null.</summary>
        public string? Axis { get; }

        /// <summary>The reason the library posted ("ERROR: Controller Disarmed Due to E-Stop ..."), or null.</summary>
        public string? Text { get; }
    }

    /// <summary>A move of this Controller ended (<see cref="Controller.MoveFinished"/>).</summary>
    public sealed class MoveFinishedEventArgs : EventArgs
    {
        internal MoveFinishedEventArgs(string axis, int sequenceId, bool completed)
        {
            Axis = axis;
            SequenceId = sequenceId;
            Completed = completed;
        }

        /// <summary>The axis ("X" .. "E").</summary>
        public string Axis { get; }

        /// <summary>The move's sequence id.</summary>
        public int SequenceId { get; }

        /// <summary>True when the controller reports it done with the drives armed; false when it was cut short by a disarm.</summary>
        public bool Completed { get; }
    }

    /// <summary>A status reply was committed (<see cref="Controller.StatusCommitted"/>).</summary>
    public sealed class StatusCommittedEventArgs : EventArgs
    {
        internal StatusCommittedEventArgs(ControllerStatus status) { Status = status; }

        /// <summary>The committed status.</summary>
        public ControllerStatus Status { get; }
    }
}
