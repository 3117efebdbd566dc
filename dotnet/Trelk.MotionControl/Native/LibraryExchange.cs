using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Threading;

namespace Trelk.MotionControl.Native
{
    /// <summary>
    /// The periodic status exchange of one context and the events it reports. This is the
    /// one place that starts and stops it: the library's zelxAPIStartExchange with its event
    /// callback where the library has them; until then a thread of this class of its own,
    /// on absolute deadlines, that derives the same events from each exchange's result and
    /// the status (a missed deadline is skipped, not caught up in a burst).
    /// Every event goes to the sink on the exchange's thread: the sink must return at once
    /// and call nothing of the library.
    /// </summary>
    internal sealed class LibraryExchange : IDisposable
    {
        private readonly NativeContext context;
        private readonly StatusQueries status;
        private readonly int periodMilliseconds;
        private readonly Action<LibraryEvent> sink;
        private readonly object gate = new object();
        private readonly List<(int Axis, int SequenceId)> watched = new List<(int, int)>();
        private Thread? thread;
        private volatile bool stop;
        private long exchanges;
        private bool armed;

        internal LibraryExchange(NativeContext context, StatusQueries status, int periodMilliseconds, Action<LibraryEvent> sink)
        {
            this.context = context;
            this.status = status;
            this.periodMilliseconds = periodMilliseconds;
            this.sink = sink;
        }

        /// <summary>Committed status events are wanted (<see cref="Controller.StatusCommitted"/> has handlers).</summary>
        internal volatile bool StatusWanted;

        /// <summary>Set by a disarm this host asks for, so that its Disarmed event says so.</summary>
        internal volatile bool HostDisarming;

        /// <summary>True while the exchange runs (until the link drops or it is stopped).</summary>
        internal bool Running => thread != null && thread.IsAlive;

        internal void Start()
        {
            stop = false;
            armed = status.Armed();
            thread = new Thread(Run) { IsBackground = true, Name = "Trelk.MotionControl exchange", Priority = ThreadPriority.Highest };
            thread.Start();
        }

        /// <summary>Stops the exchange and joins its thread.</summary>
        internal void Stop()
        {
            stop = true;
            lock (gate) Monitor.PulseAll(gate);
            if (thread != null && thread != Thread.CurrentThread) thread.Join();
            thread = null;
        }

        /// <summary>A move this host sent, to be reported by a MoveFinished event when it ends.</summary>
        internal void WatchMove(int axis, int sequenceId)
        {
            lock (gate)
            {
                watched.RemoveAll(move => move.Axis == axis);
                watched.Add((axis, sequenceId));
            }
        }

        /// <summary>
        /// Waits until condition holds after an exchange, or timeout passes; true when it held.
        /// The condition is evaluated outside the exchange's lock.
        /// </summary>
        internal bool WaitUntil(Func<bool> condition, TimeSpan timeout)
        {
            var clock = Stopwatch.StartNew();
            while (true)
            {
                long seen = Interlocked.Read(ref exchanges);
                if (condition()) return true;
                TimeSpan remaining = timeout - clock.Elapsed;
                if (remaining <= TimeSpan.Zero || !Running) return condition();
                lock (gate)
                {
                    if (Interlocked.Read(ref exchanges) == seen) Monitor.Wait(gate, remaining);
                }
            }
        }

        /// <summary>The number of exchanges run so far.</summary>
        internal long Exchanges => Interlocked.Read(ref exchanges);

        private void Run()
        {
            var clock = Stopwatch.StartNew();
            long period = periodMilliseconds * Stopwatch.Frequency / 1000;
            long next = clock.ElapsedTicks;
            while (!stop)
            {
                bool online = ExchangeOnce();
                Interlocked.Increment(ref exchanges);
                lock (gate) Monitor.PulseAll(gate);
                if (!online) return;
                next += period;
                long now = clock.ElapsedTicks;
                if (next < now) next = now + period - (now - next) % period; // skipped, not caught up
                int wait = (int)((next - now) * 1000 / Stopwatch.Frequency);
                lock (gate)
                {
                    if (!stop && wait > 0) Monitor.Wait(gate, wait);
                }
            }
        }

        /// <summary>One exchange and what it reports; false when the link is gone.</summary>
        private bool ExchangeOnce()
        {
            int result = NativeMethods.zelxCmdDataExchange(context.Handle);
            List<string> posted = context.ReadNotifications();
            if (!status.Online())
            {
                sink(new LibraryEvent(LibraryEventKind.LinkDown, (ResultCode)(result == 0 ? 1 : result),
                                      Text: ErrorReader.Reason(posted)));
                return false;
            }
            try
            {
                bool nowArmed = status.Armed();
                // A disarm asked for while already disarmed brings no transition to use the expectation up.
                if (!nowArmed && !armed) HostDisarming = false;
                if (nowArmed != armed)
                {
                    armed = nowArmed;
                    bool byHost = HostDisarming;
                    if (!nowArmed) HostDisarming = false;
                    sink(nowArmed
                        ? new LibraryEvent(LibraryEventKind.Armed)
                        : new LibraryEvent(LibraryEventKind.Disarmed, (ResultCode)result, Flag: byHost, Text: ErrorReader.Reason(posted)));
                }
                ReportFinishedMoves(nowArmed);
                if (StatusWanted) sink(new LibraryEvent(LibraryEventKind.Status, Status: status.Snapshot()));
            }
            catch (TrelkException)
            {
                // The link dropped between the exchange and the reads: the next exchange reports it.
            }
            return true;
        }

        private void ReportFinishedMoves(bool nowArmed)
        {
            List<(int Axis, int SequenceId)> finished;
            lock (gate)
            {
                finished = watched.FindAll(move => status.MotionDone(move.Axis, move.SequenceId));
                watched.RemoveAll(finished.Contains);
            }
            // The done bit of a move a disarm cut short reads 1 too: the arm state tells them apart.
            foreach (var (axis, sequenceId) in finished)
                sink(new LibraryEvent(LibraryEventKind.MoveFinished, Axis: axis, SequenceId: sequenceId, Flag: nowArmed));
        }

        public void Dispose() => Stop();
    }
}
