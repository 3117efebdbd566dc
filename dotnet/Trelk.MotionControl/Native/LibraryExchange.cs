using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Runtime.InteropServices;
using System.Text;
using System.Threading;

namespace Trelk.MotionControl.Native
{
    /// <summary>
    /// The library's own exchange of one context (zelxAPIStartExchange: a thread of the
    /// library keeps the period on absolute deadlines) and its events
    /// (zelxAPISetEventCallback), turned into <see cref="LibraryEvent"/>s for the sink.
    /// The sink runs on the library's event thread: it must return at once; it may read
    /// the status. No .NET timer or thread is involved in the period.
    /// </summary>
    internal sealed class LibraryExchange : IDisposable
    {
        // The delegates the library holds, kept alive while registered, whatever becomes of
        // the Controller that registered them (the library calls them until unregistered).
        private static readonly HashSet<EventCallback> Registered = new HashSet<EventCallback>();

        private readonly NativeContext context;
        private readonly StatusQueries status;
        private readonly int periodMilliseconds;
        private readonly uint flags;
        private readonly Action<LibraryEvent> sink;
        private readonly EventCallback callback;
        private readonly object gate = new object();
        private long exchanges;
        private volatile bool running;

        internal LibraryExchange(NativeContext context, StatusQueries status, int periodMilliseconds, bool realTime,
                                 bool reconnect, Action<LibraryEvent> sink)
        {
            this.context = context;
            this.status = status;
            this.periodMilliseconds = periodMilliseconds;
            flags = (realTime ? EventCodes.ExchangeRealtime : 0) | (reconnect ? EventCodes.ExchangeReconnect : 0);
            this.sink = sink;
            callback = OnEvent;
        }

        /// <summary>Committed status events are wanted (<see cref="Controller.StatusCommitted"/> has handlers).</summary>
        internal volatile bool StatusWanted;

        /// <summary>True from the start until the link drops or the exchange is stopped.</summary>
        internal bool Running => running;

        /// <summary>The number of status replies committed since the start, as the events counted them.</summary>
        internal long Exchanges => Interlocked.Read(ref exchanges);

        /// <summary>
        /// Registers for the context's events, before anything is done on it, so that every
        /// notification from the first one on comes as an event.
        /// </summary>
        internal void Register()
        {
            lock (Registered) Registered.Add(callback);
            // Every committed status is counted for the waits below, so the status kind is always asked for.
            Check("zelxAPISetEventCallback",
                  NativeMethods.zelxAPISetEventCallback(context.Handle, callback, IntPtr.Zero, EventCodes.AllButStatus | EventCodes.Status));
        }

        /// <summary>Starts the library's exchange thread on the connected context.</summary>
        internal void Start()
        {
            running = true;
            Check("zelxAPIStartExchange",
                  NativeMethods.zelxAPIStartExchange(context.Handle, (uint)periodMilliseconds * 1000,
                                                     flags));
        }

        /// <summary>Stops the library's exchange thread (joined); the events stay registered.</summary>
        internal void Stop()
        {
            running = false;
            lock (gate) Monitor.PulseAll(gate);
            if (!context.Handle.IsClosed) NativeMethods.zelxAPIStopExchange(context.Handle);
        }

        /// <summary>Stops the exchange and unregisters: no callback runs after it.</summary>
        public void Dispose()
        {
            Stop();
            if (!context.Handle.IsClosed) NativeMethods.zelxAPISetEventCallback(context.Handle, null, IntPtr.Zero, 0);
            lock (Registered) Registered.Remove(callback);
        }

        private void Check(string operation, int result)
        {
            if (result == (int)ResultCode.Ok) return;
            running = false;
            throw TrelkException.For(ErrorReader.Read(context.Handle, result, operation, context.ReadNotifications()));
        }

        /// <summary>
        /// Waits until condition holds after a committed status, or timeout passes; true when
        /// it held. The condition is evaluated on the caller's thread.
        /// </summary>
        internal bool WaitUntil(Func<bool> condition, TimeSpan timeout)
        {
            var clock = Stopwatch.StartNew();
            while (true)
            {
                long seen = Exchanges;
                if (condition()) return true;
                TimeSpan remaining = timeout - clock.Elapsed;
                if (remaining <= TimeSpan.Zero || !running) return condition();
                lock (gate)
                {
                    if (Exchanges == seen && running) Monitor.Wait(gate, remaining);
                }
            }
        }

        // On the library's event thread. Nothing may escape into the library.
        private void OnEvent(IntPtr pointer, IntPtr user)
        {
            try
            {
                var e = Marshal.PtrToStructure<EventNative>(pointer);
                switch (e.Kind)
                {
                    case EventCodes.Status:
                        Interlocked.Increment(ref exchanges);
                        lock (gate) Monitor.PulseAll(gate);
                        if (StatusWanted) sink(new LibraryEvent(LibraryEventKind.Status, Status: status.Snapshot()));
                        break;
                    case EventCodes.Notification:
                        sink(new LibraryEvent(LibraryEventKind.Notification, Text: Text(e.Text)));
                        break;
                    case EventCodes.LinkUp:
                        sink(new LibraryEvent(LibraryEventKind.LinkUp, Text: Text(e.Text)));
                        break;
                    case EventCodes.LinkDown:
                        if (e.Cause == EventCodes.CauseDisconnect) break; // this host's own disconnect
                        running = false;
                        lock (gate) Monitor.PulseAll(gate);
                        sink(new LibraryEvent(LibraryEventKind.LinkDown, (ResultCode)e.Result, Text: NullIfEmpty(Text(e.Text))));
                        break;
                    case EventCodes.Armed:
                        sink(new LibraryEvent(LibraryEventKind.Armed));
                        break;
                    case EventCodes.Disarmed:
                        sink(new LibraryEvent(LibraryEventKind.Disarmed, Axis: e.Axis, Cause: e.Cause, Text: NullIfEmpty(Text(e.Text))));
                        break;
                    case EventCodes.MoveFinished:
                        sink(new LibraryEvent(LibraryEventKind.MoveFinished, (ResultCode)e.Result, e.Axis, e.SequenceId, e.Cause));
                        break;
                }
            }
            catch (Exception error)
            {
                // The status may have gone offline between the event and a read: the link-down event follows.
                Trace.TraceError($"Trelk.MotionControl: an event could not be taken: {error}");
            }
        }

        private static string Text(IntPtr text)
        {
            if (text == IntPtr.Zero) return "";
            int length = 0;
            while (Marshal.ReadByte(text, length) != 0) length++;
            var bytes = new byte[length];
            Marshal.Copy(text, bytes, 0, length);
            return Encoding.UTF8.GetString(bytes);
        }

        private static string? NullIfEmpty(string text) => text.Length == 0 ? null : text;

    }
}
