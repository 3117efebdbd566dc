using System.Collections.Generic;

namespace Trelk.MotionControl
{
    /// <summary>
    /// The whole committed status, all of it from one status reply
    /// (<see cref="Controller.Status"/>).
    /// </summary>
    /// <param name="Serial">The controller's serial number, lower-case hexadecimal.</param>
    /// <param name="Armed">The drives are armed.</param>
    /// <param name="FollowErrorBits">Following-error limit exceeded, bit i = axis i.</param>
    /// <param name="Axes">The eight axes, X first.</param>
    /// <param name="Inputs">Port 11-14 to its sixteen input bits, bit b = input b.</param>
    /// <param name="Outputs">Port 11-14 to its eight output bits as the controller reports them.</param>
    /// <param name="Encoders">The sixteen raw encoder counts.</param>
    public sealed record ControllerStatus(string Serial, bool Armed, int FollowErrorBits, IReadOnlyList<AxisStatus> Axes,
                                          IReadOnlyDictionary<int, int> Inputs, IReadOnlyDictionary<int, int> Outputs,
                                          IReadOnlyList<int> Encoders)
    {
        /// <summary>The status of an axis given by its letter (X Y Z A B C D E, any case) or number 0-7.</summary>
        public AxisStatus Axis(string axis) => Axes[Trelk.MotionControl.Axes.Index(axis)];

        /// <summary>A digital input bit 0-15 of port 11-14.</summary>
        public bool Input(int port, int bit) => (Inputs[port] >> bit & 1) != 0;

        /// <summary>A digital output bit 0-7 of port 11-14, as the controller reports it.</summary>
        public bool Output(int port, int bit) => (Outputs[port] >> bit & 1) != 0;
    }
}
