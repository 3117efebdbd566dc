namespace Trelk.MotionControl
{
    /// <summary>
    /// What a failed call of the library reports: its result code, the export that
    /// returned it, the controller's own error code when the controller refused, and
    /// the notification text the call posted.
    /// </summary>
    /// <param name="Result">The result code the export returned.</param>
    /// <param name="Operation">The export's name ("zelxCmdExecuteMove"), or the step of the binding that failed.</param>
    /// <param name="ControllerCode">The controller's error code when it refused the command; null when it did not refuse (or the library in use does not report it).</param>
    /// <param name="Text">The notification the call posted that says why ("ERROR: ..."), or null.</param>
    public sealed record TrelkError(ResultCode Result, string Operation, int? ControllerCode, string? Text);
}
