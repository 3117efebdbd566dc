using System;
using System.Collections.Generic;
using System.Globalization;
using System.Linq;
using System.Threading;
using System.Threading.Tasks;
using Trelk.MotionControl.Native;

namespace Trelk.MotionControl
{
    public sealed partial class Controller
    {
        private const int MoveAbsolute = 4;
        private const int MoveRelative = 2;
        // A move is done at its target within this many counts (the library's own threshold for an axis that stands).
        private const double ArrivalToleranceCounts = 4;
        private static readonly TimeSpan CancelWait = TimeSpan.FromSeconds(10);
        private static readonly TimeSpan OutputWait = TimeSpan.FromSeconds(1);
        private static readonly TimeSpan HomingSettle = TimeSpan.FromMilliseconds(200);

        private readonly Dictionary<int, (int SequenceId, TaskCompletionSource<MoveEnd> Done)> waitingMoves =
            new Dictionary<int, (int, TaskCompletionSource<MoveEnd>)>();
        // Moves a disarm cut short, waiting for the disarm's own event (it may come after theirs).
        private readonly List<(int Axis, int SequenceId)> awaitingDisarm = new List<(int, int)>();
        private bool disarmedByEvents = true; // the connect's download disarms

        /// <summary>How a move ended: done, or cut short by a cancel or by the disarm it names.</summary>
        private sealed record MoveEnd(bool Completed, DisarmedEventArgs? Disarm);
        private readonly double?[] targets = new double?[Axes.Count];
        private int nextSequenceId = 1;

        /// <summary>
        /// Moves an axis to position [units] at speed [units/min] with acceleration
        /// [units/s²] and returns when the controller reports the move done at its target.
        /// </summary>
        /// <exception cref="TrelkSoftLimitException">The target lies beyond the axis's soft limit; nothing was sent.</exception>
        /// <exception cref="TrelkMoveEndedShortException">The move ended away from its target; the message says why.</exception>
        /// <exception cref="TrelkNoResponseException">It did not finish in time; it was cancelled.</exception>
        public void Move(string axis, double position, double speed, double acceleration) =>
            MoveAsync(axis, position, speed, acceleration).GetAwaiter().GetResult();

        /// <summary>
        /// Sends the move of <see cref="Move"/> (raising at once when it is refused) and returns
        /// a task that completes when the controller reports it done at its target, and fails as
        /// <see cref="Move"/> raises. Cancelling the token cancels the move on the controller.
        /// </summary>
        public Task MoveAsync(string axis, double position, double speed, double acceleration,
                              CancellationToken cancellation = default) =>
            MoveAsync(axis, position, speed, acceleration, relative: false, cancellation);

        /// <summary>As <see cref="MoveAsync(string, double, double, double, CancellationToken)"/>, by a distance [units] from the current target.</summary>
        public Task MoveByAsync(string axis, double distance, double speed, double acceleration,
                                CancellationToken cancellation = default) =>
            MoveAsync(axis, distance, speed, acceleration, relative: true, cancellation);

        private Task MoveAsync(string axis, double value, double speed, double acceleration, bool relative,
                               CancellationToken cancellation)
        {
            ThrowIfDisposed();
            int index = Axes.Index(axis);
            double start = query.Position(index);
            double from = relative && targets[index] is double previous && query.InMotion(index) ? previous : start;
            double target = relative ? from + value : value;
            CheckTarget(index, target);
            var (sequenceId, done) = SendMove(index, value, speed, acceleration, relative ? MoveRelative : MoveAbsolute, target);
            return AwaitMove(index, sequenceId, target, done, MoveTime(target - start, speed, acceleration), cancellation);
        }

        private (int, Task<MoveEnd>) SendMove(int index, double value, double speed, double acceleration, int moveType, double target)
        {
            int sequenceId = NextSequenceId(index);
            var done = new TaskCompletionSource<MoveEnd>(TaskCreationOptions.RunContinuationsAsynchronously);
            lock (stateGate) waitingMoves[index] = (sequenceId, done);
            try
            {
                context.Command("zelxCmdExecuteMove",
                                h => NativeMethods.zelxCmdExecuteMove(h, (uint)index, value, speed, acceleration, moveType, sequenceId));
            }
            catch
            {
                lock (stateGate) waitingMoves.Remove(index);
                throw;
            }
            targets[index] = target;
            return (sequenceId, done.Task);
        }

        private async Task AwaitMove(int index, int sequenceId, double target, Task<MoveEnd> done, TimeSpan timeout,
                                     CancellationToken cancellation)
        {
            using var timer = CancellationTokenSource.CreateLinkedTokenSource(cancellation);
            timer.CancelAfter(timeout);
            Task ended = await Task.WhenAny(done, Task.Delay(Timeout.Infinite, timer.Token)).ConfigureAwait(false);
            if (ended != done)
            {
                context.CommandResult(h => NativeMethods.zelxCmdCancelMove(h, (uint)index, 0));
                cancellation.ThrowIfCancellationRequested();
                throw NoEffect("zelxCmdExecuteMove",
                               $"the move of {Axes.Name(index)} did not finish within {timeout.TotalSeconds:F1} s; cancelled");
            }
            MoveEnd end = await done.ConfigureAwait(false);
            CheckArrival(index, target, end);
        }

        // On the library's event thread: a move ended. One a disarm cut short waits for the disarm's
        // event, so that it can say what cut it.
        private void OnMoveFinished(int index, int sequenceId, bool completed, bool byDisarm)
        {
            lock (stateGate)
            {
                if (byDisarm && !disarmedByEvents)
                {
                    awaitingDisarm.Add((index, sequenceId));
                    return;
                }
            }
            CompleteMove(index, sequenceId, new MoveEnd(completed, byDisarm ? lastDisarm : null));
        }

        // On the library's event thread: the drives were disarmed (or armed again).
        private void OnArmState(DisarmedEventArgs? disarm)
        {
            List<(int Axis, int SequenceId)> cut;
            lock (stateGate)
            {
                disarmedByEvents = disarm != null;
                if (disarm != null) lastDisarm = disarm;
                cut = new List<(int, int)>(awaitingDisarm);
                awaitingDisarm.Clear();
            }
            foreach (var (axis, sequenceId) in cut) CompleteMove(axis, sequenceId, new MoveEnd(false, disarm));
        }

        private void CompleteMove(int index, int sequenceId, MoveEnd end)
        {
            TaskCompletionSource<MoveEnd>? done = null;
            lock (stateGate)
            {
                if (waitingMoves.TryGetValue(index, out var waiting) && waiting.SequenceId == sequenceId)
                {
                    done = waiting.Done;
                    waitingMoves.Remove(index);
                }
            }
            done?.TrySetResult(end);
        }

        private void FailWaitingMoves(Exception error)
        {
            List<TaskCompletionSource<MoveEnd>> waiting;
            lock (stateGate)
            {
                waiting = waitingMoves.Values.Select(move => move.Done).ToList();
                waitingMoves.Clear();
            }
            foreach (var done in waiting) done.TrySetException(error);
        }

        private int NextSequenceId(int index)
        {
            int reported = query.SequenceId(index);
            lock (stateGate)
            {
                int id = nextSequenceId++;
                if (id == reported) id = nextSequenceId++;
                return id;
            }
        }

        private AxisSoftLimits? LimitsOf(int index) => softLimits?[index];

        private void CheckTarget(int index, double target)
        {
            AxisSoftLimits? limits = LimitsOf(index);
            if (!options.CheckSoftLimitsBeforeSending || limits?.Beyond(target) is not var (name, limit)) return;
            throw new TrelkSoftLimitException(
                $"the target {Axes.Name(index)} {Format(target)} lies beyond {limits.Describe(name, limit)}; nothing was sent", name);
        }

        private void CheckArrival(int index, double target, MoveEnd end)
        {
            double position = query.Position(index);
            AxisSoftLimits? limits = LimitsOf(index);
            double scale = Math.Abs(limits?.CountsPerUnit ?? 1.0);
            if (end.Completed && Math.Abs(position - target) * scale <= ArrivalToleranceCounts) return;
            var at = limits?.At(position, ArrivalToleranceCounts);
            string why;
            if (!end.Completed) why = CutShortBy(end.Disarm);
            else if (at is var (name, limit)) why = $"it stopped at {limits!.Describe(name, limit)}";
            else why = "it was stopped short (cancelled, a limit switch, or by the controller)";
            throw new TrelkMoveEndedShortException(
                new TrelkError(ResultCode.ControllerError, "zelxCmdExecuteMove", null, null),
                $"the move of {Axes.Name(index)} to {Format(target)} ended at {Format(position)}: {why}",
                Axes.Name(index), position, target, at?.Name);
        }

        /// <summary>What cut a move short: the disarm that did, or a cancel.</summary>
        private static string CutShortBy(DisarmedEventArgs? disarm)
        {
            if (disarm == null) return "it was cut short (cancelled)";
            string by = disarm.Cause switch
            {
                DisarmCause.FollowingError => $"a following-error trip on axis {disarm.Axis}",
                DisarmCause.EStop => "the E-stop",
                DisarmCause.Watchdog => "the controller's watchdog",
                DisarmCause.LimitSwitch => $"a limit switch of axis {disarm.Axis}",
                DisarmCause.Host => "a disarm of this host",
                _ => "a disarm of the controller",
            };
            return $"it was cut short by {by}" + (disarm.Text != null ? $" ({disarm.Text.TrimEnd()})" : "");
        }

        /// <summary>Time a trapezoidal move needs at most, with room for a slow link.</summary>
        private static TimeSpan MoveTime(double distance, double speed, double acceleration)
        {
            double perSecond = speed / 60.0;
            return TimeSpan.FromSeconds(2.0 * (Math.Abs(distance) / perSecond + perSecond / acceleration) + 5.0);
        }

        private static string Format(double value) => value.ToString("F4", CultureInfo.InvariantCulture);

        /// <summary>
        /// Runs an axis towards direction (+1 or -1) at speed [units/min] until the returned
        /// object is disposed, which stops it and waits until it stands. It goes no further than
        /// distance [units], or, without one, than the soft limit on that side.
        /// </summary>
        /// <exception cref="ArgumentException">No distance and the axis has no soft limits: how far is not known.</exception>
        public IDisposable Jog(string axis, int direction, double speed, double acceleration = 100.0, double? distance = null)
        {
            ThrowIfDisposed();
            if (direction != 1 && direction != -1) throw new ArgumentException("direction is +1 or -1", nameof(direction));
            int index = Axes.Index(axis);
            double target;
            AxisSoftLimits? limits = LimitsOf(index);
            if (distance is double length) target = query.Position(index) + direction * Math.Abs(length);
            else if (limits?.High is long high && limits.Low is long low) target = limits.Units(direction > 0 ? high : low);
            else throw new ArgumentException($"axis {Axes.Name(index)} has no soft limits: give the jog a distance", nameof(distance));
            CheckTarget(index, target);
            SendMove(index, target, speed, acceleration, MoveAbsolute, target);
            return new JogStop(this, axis);
        }

        private sealed class JogStop : IDisposable
        {
            private Controller? controller;
            private readonly string axis;

            internal JogStop(Controller controller, string axis)
            {
                this.controller = controller;
                this.axis = axis;
            }

            public void Dispose()
            {
                Interlocked.Exchange(ref controller, null)?.Cancel(axis);
            }
        }

        /// <summary>Stops the motion of an axis ("all": every axis) and waits until it stands.</summary>
        public void Cancel(string axis = "all")
        {
            ThrowIfDisposed();
            int[] indexes = axis == "all" ? Enumerable.Range(0, Axes.Count).ToArray() : new[] { Axes.Index(axis) };
            foreach (int index in indexes)
                context.Command("zelxCmdCancelMove", h => NativeMethods.zelxCmdCancelMove(h, (uint)index, 0));
            if (!exchange.WaitUntil(() => !indexes.Any(query.InMotion), CancelWait))
                throw NoEffect("zelxCmdCancelMove", "the motion did not stop");
        }

        /// <summary>
        /// Homes an axis (speed [units/min], acceleration [units/s²]); its position becomes
        /// position once home is found. Returns when the status shows home found and the axis at rest.
        /// </summary>
        public void Home(string axis, double position = 0.0, double speed = 600.0, double acceleration = 100.0,
                         bool reverse = false, TimeSpan? timeout = null)
        {
            ThrowIfDisposed();
            int index = Axes.Index(axis);
            bool foundBefore = query.HomeFound(index);
            var clock = System.Diagnostics.Stopwatch.StartNew();
            context.Command("zelxCmdExecuteHoming",
                            h => NativeMethods.zelxCmdExecuteHoming(h, (uint)index, position, speed, acceleration, reverse ? 1 : 0));
            bool seenMotion = false;
            bool Homed()
            {
                bool inMotion = query.InMotion(index);
                seenMotion |= inMotion;
                // The status may still show an earlier home found: not before the axis was seen moving or a moment passed.
                bool current = !foundBefore || seenMotion || clock.Elapsed >= HomingSettle;
                return current && !inMotion && query.HomeFound(index);
            }
            TimeSpan limit = timeout ?? TimeSpan.FromSeconds(60);
            if (!exchange.WaitUntil(Homed, limit))
            {
                context.CommandResult(h => NativeMethods.zelxCmdCancelMove(h, (uint)index, 0));
                throw NoEffect("zelxCmdExecuteHoming",
                               $"home of {Axes.Name(index)} was not found within {limit.TotalSeconds:F1} s; cancelled");
            }
        }

        /// <summary>
        /// Requests a digital output on or off (port 0 bits 0-31, or ports 11-14 bits 0-7) and
        /// returns once the controller reports it.
        /// </summary>
        public void SetOutput(int port, int bit, bool state)
        {
            ThrowIfDisposed();
            context.Command("zelxCmdSetDigitalOutput",
                            h => NativeMethods.zelxCmdSetDigitalOutput(h, (uint)port, (uint)bit, state ? 1 : 0));
            // Port 0 is ports 11-14 as one word; the controller reports them port by port.
            int reportedPort = port == 0 ? 11 + bit / 8 : port;
            int reportedBit = port == 0 ? bit % 8 : bit;
            if (!exchange.WaitUntil(() => query.Output(reportedPort, reportedBit) == state, OutputWait))
                throw NoEffect("zelxCmdSetDigitalOutput",
                               $"the controller does not report output {reportedPort}.{reportedBit} {(state ? "on" : "off")}");
        }

        /// <summary>A digital output bit 0-7 of port 11-14, as the controller reports it.</summary>
        public bool Output(int port, int bit) => query.Output(port, bit);

        /// <summary>A digital input bit 0-15 of port 11-14.</summary>
        public bool Input(int port, int bit) => query.Input(port, bit);

        /// <summary>Sets the analog output to volts [V].</summary>
        public void SetDac(double volts)
        {
            ThrowIfDisposed();
            context.Command("zelxCmdSetDACOutput", h => NativeMethods.zelxCmdSetDACOutput(h, 0, volts));
        }

        /// <summary>Zeroes the position of an axis (refused while it moves).</summary>
        public void ClearPosition(string axis)
        {
            ThrowIfDisposed();
            int index = Axes.Index(axis);
            context.Command("zelxCmdClearAxisPosition", h => NativeMethods.zelxCmdClearAxisPosition(h, index));
            Settle();
        }

        /// <summary>Zeroes encoder channel 0-15.</summary>
        public void ClearEncoder(int channel)
        {
            ThrowIfDisposed();
            context.Command("zelxCmdClearEncoderCounts", h => NativeMethods.zelxCmdClearEncoderCounts(h, channel));
            Settle();
        }
    }
}
