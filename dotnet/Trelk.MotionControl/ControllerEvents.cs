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

    /// <summary>The drives were disarmed (<see cref="Controller.Disarmed"/>).</summary>
    public sealed class DisarmedEventArgs : EventArgs
    {
        internal DisarmedEventArgs(bool byHost, string? text) { ByHost = byHost; Text = text; }

        /// <summary>True when this host asked for it (<see cref="Controller.Disarm"/>, Dispose); false when the controller disarmed by itself (E-stop, following error, its watchdog).</summary>
        public bool ByHost { get; }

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
