namespace Trelk.MotionControl
{
    /// <summary>One axis as the committed status shows it.</summary>
    /// <param name="Name">"X" .. "E".</param>
    /// <param name="Position">[units]: counts / CountsPerUnit of the configuration.</param>
    /// <param name="InMotion">The controller reports the axis's motion in progress.</param>
    /// <param name="Moving">The position changed by more than 4 counts between the last two replies.</param>
    /// <param name="SequenceId">The id of the axis's current or last motion.</param>
    /// <param name="HomeFound">The axis has found home.</param>
    /// <param name="FollowError">[counts].</param>
    public sealed record AxisStatus(string Name, double Position, bool InMotion, bool Moving, int SequenceId,
                                    bool HomeFound, double FollowError);
}
