using System;
using System.Collections.Generic;
using System.Diagnostics;
using System.Threading;

namespace Trelk.MotionControl
{
    /// <summary>
    /// Raises a Controller's events off the library's thread: the exchange queues them
    /// and returns at once; a thread of the binding takes them in order and runs each
    /// handler there, or posts it to the SynchronizationContext captured at connect (a
    /// WinForms or WPF form's), so that a slow handler never holds the exchange.
    /// </summary>
    internal sealed class EventDispatcher : IDisposable
    {
        private readonly SynchronizationContext? context;
        private readonly Queue<Action> queue = new Queue<Action>();
        private readonly Thread thread;
        private bool stopping;

        internal EventDispatcher(SynchronizationContext? context)
        {
            this.context = context;
            thread = new Thread(Run) { IsBackground = true, Name = "Trelk.MotionControl events" };
            thread.Start();
        }

        /// <summary>True on the dispatcher's own thread.</summary>
        internal bool OnDispatcherThread => Thread.CurrentThread == thread;

        /// <summary>Queues a handler call; never blocks on the handlers.</summary>
        internal void Raise(Action handler)
        {
            lock (queue)
            {
                if (stopping) return;
                queue.Enqueue(handler);
                Monitor.Pulse(queue);
            }
        }

        private void Run()
        {
            while (true)
            {
                Action next;
                lock (queue)
                {
                    while (queue.Count == 0 && !stopping) Monitor.Wait(queue);
                    if (queue.Count == 0) return;
                    next = queue.Dequeue();
                }
                if (context != null) context.Post(_ => Invoke(next), null);
                else Invoke(next);
            }
        }

        private static void Invoke(Action handler)
        {
            try
            {
                handler();
            }
            catch (Exception error)
            {
                // A handler's failure must not end the delivery of the events after it.
                Trace.TraceError($"Trelk.MotionControl: an event handler failed: {error}");
            }
        }

        /// <summary>Delivers what is queued, then ends the thread (not waiting when called from a handler).</summary>
        public void Dispose()
        {
            lock (queue)
            {
                stopping = true;
                Monitor.Pulse(queue);
            }
            // A handler that never returns is left behind (the thread is a background one).
            if (!OnDispatcherThread) thread.Join(TimeSpan.FromSeconds(5));
        }
    }
}
