namespace Trelk.MotionControl.Native
{
    // The shape of TRELKEvent, so that the events read as the header describes them.
    /// <summary>What the library's exchange reports, in the shape of its TRELKEvent.</summary>
    internal enum LibraryEventKind
    {
        Notification,
        LinkUp,
        LinkDown,
        Armed,
        Disarmed,
        MoveFinished,
        Status,
    }

    /// <summary>One event of the exchange: the kind, a result code, the axis (-1: none), a sequence id, the
    /// TRELK_CAUSE_... cause, a text.</summary>
    internal sealed record LibraryEvent(LibraryEventKind Kind, ResultCode Result = ResultCode.Ok, int Axis = -1,
                                        int SequenceId = 0, uint Cause = 0, string? Text = null,
                                        ControllerStatus? Status = null);
}
