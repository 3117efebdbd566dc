using System;
using System.Collections.Generic;
using System.Threading;
using Trelk.MotionControl.Native;

namespace Trelk.MotionControl
{
    /// <summary>
    /// One session with a controller, on a library context of its own (several Controllers
    /// of a process drive several controllers).
    /// <code>
    /// using var controller = new Controller("trelkConfig.xml");
    /// controller.Arm();
    /// controller.Move("X", 25.0, 600, 100);
    /// Console.WriteLine(controller.Status().Axis("X").Position);
    /// </code>
    /// The constructor resets the context, loads the configuration and connects (which
    /// downloads the configuration and disarms); the library's exchange then keeps the
    /// status current every cycle period. <see cref="Dispose"/> cancels motion in progress,
    /// disarms and disconnects; so does the end of a program that never called it, also by an
    /// exception nobody caught. Every method raises the <see cref="TrelkException"/> of its
    /// result code when the library or the controller refuses, and a
    /// <see cref="TrelkNoResponseException"/> when an awaited effect never shows in the status.
    /// Events are raised on a thread of the binding, or through the SynchronizationContext
    /// that was current when the Controller was made (a form's), never on the library's thread.
    /// Methods may be called from any thread.
    /// </summary>
    public sealed partial class Controller : IDisposable
    {
        /// <summary>The arm word the sample program sends.</summary>
        public const int DefaultArmParameter = 7;

        private static readonly TimeSpan ArmWait = TimeSpan.FromSeconds(1);
        private static readonly TimeSpan StopWait = TimeSpan.FromSeconds(5);
        private static readonly TimeSpan ConnectRetryPause = TimeSpan.FromMilliseconds(50);
        private const int SettleExchanges = 3;

        private readonly NativeContext context;
        private readonly StatusQueries query;
        private readonly LibraryExchange exchange;
        private readonly EventDispatcher dispatcher;
        private readonly ControllerOptions options;
        private readonly IReadOnlyList<AxisSoftLimits>? softLimits;
        private readonly object stateGate = new object();
        private EventHandler<StatusCommittedEventArgs>? statusCommitted;
        private DisarmedEventArgs? lastDisarm;
        private int disposed;

        // Controllers not yet disposed: a program that ends without Dispose (or by an exception
        // nobody caught) leaves no axis moving and no drive on.
        private static readonly HashSet<Controller> Open = new HashSet<Controller>();

        static Controller()
        {
            AppDomain.CurrentDomain.ProcessExit += (_, _) => DisposeOpen();
            AppDomain.CurrentDomain.UnhandledException += (_, _) => DisposeOpen();
        }

        private static void DisposeOpen()
        {
            List<Controller> open;
            lock (Open) open = new List<Controller>(Open);
            foreach (Controller controller in open) controller.Dispose();
        }

        /// <summary>Connects to a controller with the configuration file at configurationPath.</summary>
        /// <param name="configurationPath">The XML machine configuration (root element TRELKConfig).</param>
        /// <param name="options">How to connect; null for the defaults.</param>
        /// <exception cref="TrelkConfigException">The file is unusable, or its download failed.</exception>
        /// <exception cref="TrelkOfflineException">No controller answered within <see cref="ControllerOptions.ConnectTimeout"/>.</exception>
        /// <exception cref="TrelkLibraryLoadException">The native library is missing or of another bitness.</exception>
        public Controller(string configurationPath, ControllerOptions? options = null)
        {
            ConfigurationPath = configurationPath ?? throw new ArgumentNullException(nameof(configurationPath));
            this.options = options ?? new ControllerOptions();
            context = NativeContext.Create();
            query = new StatusQueries(context);
            exchange = new LibraryExchange(context, query, this.options.CycleMilliseconds, this.options.RealTimeExchange,
                                           this.options.Reconnect, OnLibraryEvent);
            dispatcher = new EventDispatcher(SynchronizationContext.Current);
            try
            {
                exchange.Register();
                context.Command("zelxAPIInitialize", NativeMethods.zelxAPIInitialize);
                // In UTF-8: any file name, also one outside Windows's ANSI code page.
                byte[] path = NativeText.EncodeUtf8(configurationPath);
                context.Command("zelxAPILoadXMLConfigUTF8", h => NativeMethods.zelxAPILoadXMLConfigUTF8(h, path));
                softLimits = AxisSoftLimits.Read(configurationPath);
                Connect();
                lock (Open) Open.Add(this);
            }
            catch
            {
                exchange.Dispose();
                dispatcher.Dispose();
                context.Dispose();
                throw;
            }
        }

        /// <summary>The configuration file the Controller was made with.</summary>
        public string ConfigurationPath { get; }

        /// <summary>True while a controller is online.</summary>
        public bool IsOnline => query.Online();

        /// <summary>True while the drives are armed.</summary>
        public bool IsArmed => query.Armed();

        /// <summary>The controller's serial number, lower-case hexadecimal.</summary>
        public string Serial => query.Serial();

        /// <summary>The library's notifications seen so far, oldest first (the last 200).</summary>
        public IReadOnlyList<string> Notifications
        {
            get
            {
                context.ReadNotifications();
                return context.Notifications.All();
            }
        }

        // ---- events -------------------------------------------------------------------

        /// <summary>The link to the controller was dropped: cable pulled, power cycled, a session mismatch, a firmware refusal.</summary>
        public event EventHandler<LinkDownEventArgs>? LinkDown;

        /// <summary>The drives were disarmed, by this host or by the controller itself.</summary>
        public event EventHandler<DisarmedEventArgs>? Disarmed;

        /// <summary>A move sent by this Controller ended, done or cut short.</summary>
        public event EventHandler<MoveFinishedEventArgs>? MoveFinished;

        /// <summary>The library posted a notification.</summary>
        public event EventHandler<NotificationEventArgs>? Notification;

        /// <summary>Each committed status reply, at the exchange's rate; reported only while it has a handler.</summary>
        public event EventHandler<StatusCommittedEventArgs>? StatusCommitted
        {
            add
            {
                lock (stateGate)
                {
                    statusCommitted += value;
                    exchange.StatusWanted = statusCommitted != null;
                }
            }
            remove
            {
                lock (stateGate)
                {
                    statusCommitted -= value;
                    exchange.StatusWanted = statusCommitted != null;
                }
            }
        }

        // Runs on the exchange's thread: bookkeeping only, the handlers go to the dispatcher.
        private void OnLibraryEvent(LibraryEvent e)
        {
            switch (e.Kind)
            {
                case LibraryEventKind.Notification:
                    dispatcher.Raise(() => Notification?.Invoke(this, new NotificationEventArgs(e.Text!)));
                    break;
                case LibraryEventKind.LinkDown:
                    FailWaitingMoves(new TrelkOfflineException(new TrelkError(e.Result, "zelxCmdDataExchange", null, e.Text),
                                                               "the link to the controller was lost"));
                    dispatcher.Raise(() => LinkDown?.Invoke(this, new LinkDownEventArgs(e.Result, e.Text)));
                    break;
                case LibraryEventKind.Disarmed:
                    var cause = Enum.IsDefined(typeof(DisarmCause), (int)e.Cause) ? (DisarmCause)e.Cause : DisarmCause.Other;
                    string? axis = e.Axis >= 0 && e.Axis < Axes.Count ? Axes.Name(e.Axis) : null;
                    var disarm = new DisarmedEventArgs(cause, axis, e.Text);
                    OnArmState(disarm);
                    dispatcher.Raise(() => Disarmed?.Invoke(this, disarm));
                    break;
                case LibraryEventKind.Armed:
                    OnArmState(null);
                    break;
                case LibraryEventKind.MoveFinished:
                    bool completed = e.Cause == EventCodes.CauseDone;
                    // Cut short with RESULT_CONTROLLER_ERROR: by a disarm; with RESULT_OK: by a cancel.
                    OnMoveFinished(e.Axis, e.SequenceId, completed, !completed && e.Result == ResultCode.ControllerError);
                    dispatcher.Raise(() => MoveFinished?.Invoke(this, new MoveFinishedEventArgs(Axes.Name(e.Axis), e.SequenceId, completed)));
                    break;
                case LibraryEventKind.Status:
                    EventHandler<StatusCommittedEventArgs>? handlers = statusCommitted;
                    if (handlers != null && e.Status != null)
                        dispatcher.Raise(() => handlers(this, new StatusCommittedEventArgs(e.Status)));
                    break;
            }
        }

        // ---- session ------------------------------------------------------------------

        private void Connect()
        {
            byte[] filter = NativeText.EncodeUtf8(options.SerialFilter);
            string controllers = string.Join(",", options.Controllers);
            byte[] addresses = NativeText.EncodeUtf8(controllers);
            string operation = controllers.Length > 0 ? "zelxAPIConnectTo" : "zelxAPIConnect";
            DateTime deadline = DateTime.UtcNow + options.ConnectTimeout;
            while (true)
            {
                var (result, posted) = context.CommandResult(h => controllers.Length > 0
                    ? NativeMethods.zelxAPIConnectTo(h, addresses, filter, options.CycleMilliseconds, options.LinkTimeoutMilliseconds, 0)
                    : NativeMethods.zelxAPIConnect(h, filter, options.CycleMilliseconds, options.LinkTimeoutMilliseconds));
                if (result == (int)ResultCode.Ok) break;
                if (result != (int)ResultCode.Offline || DateTime.UtcNow >= deadline)
                {
                    string which = options.SerialFilter.Length > 0 ? $"controller {options.SerialFilter}" : "any controller";
                    if (controllers.Length > 0) which += $" at {controllers}";
                    throw TrelkException.For(ErrorReader.Read(context.Handle, result, operation, posted), $"connecting to {which}");
                }
                Thread.Sleep(ConnectRetryPause);
            }
            exchange.Start();
            Settle();
        }

        /// <summary>
        /// Connects again after the link dropped (cable pulled, power cycled, another host's
        /// session; see <see cref="LinkDown"/>): the configuration is downloaded again and the
        /// drives are disarmed. The search is repeated for <see cref="ControllerOptions.ConnectTimeout"/>.
        /// On a Controller that is online it does nothing.
        /// </summary>
        public void Reconnect()
        {
            ThrowIfDisposed();
            if (exchange.Running && query.Online()) return;
            exchange.Stop();
            context.CommandResult(NativeMethods.zelxAPIDisconnect);
            Connect();
        }

        /// <summary>Returns after a few more exchanges: long enough for the status to show what was just sent.</summary>
        public void Settle()
        {
            long target = exchange.Exchanges + SettleExchanges;
            exchange.WaitUntil(() => exchange.Exchanges >= target,
                                TimeSpan.FromMilliseconds(SettleExchanges * options.CycleMilliseconds + 1000));
        }

        /// <summary>Arms the drives and waits until the status shows them armed.</summary>
        public void Arm(int parameter = DefaultArmParameter)
        {
            ThrowIfDisposed();
            context.Command("zelxCmdArm", h => NativeMethods.zelxCmdArm(h, parameter));
            if (!exchange.WaitUntil(query.Armed, ArmWait))
                throw NoEffect("zelxCmdArm", "the arm was acknowledged but the status does not show it armed");
        }

        /// <summary>Disarms the drives and waits until the status shows them disarmed.</summary>
        public void Disarm()
        {
            ThrowIfDisposed();
            context.Command("zelxCmdDisarm", NativeMethods.zelxCmdDisarm);
            if (!exchange.WaitUntil(() => !query.Armed(), ArmWait))
                throw NoEffect("zelxCmdDisarm", "the disarm was acknowledged but the status still shows it armed");
        }

        /// <summary>The whole committed status, all from one status reply.</summary>
        public ControllerStatus Status() => query.Snapshot();

        /// <summary>The link's counters.</summary>
        public LinkStatistics LinkStatistics() => query.LinkStatistics();

        /// <summary>The position of an axis [units].</summary>
        public double Position(string axis) => query.Position(Axes.Index(axis));

        /// <summary>
        /// Cancels motion in progress and waits until the axes stand, disarms, stops the
        /// exchange, disconnects and ends the context. Every step is tried; none raises.
        /// </summary>
        public void Dispose()
        {
            if (Interlocked.Exchange(ref disposed, 1) != 0) return;
            lock (Open) Open.Remove(this);
            try
            {
                if (query.Online()) StopMachine();
            }
            catch (TrelkException)
            {
                // Best effort: the link may have dropped meanwhile; the disconnect below still runs.
            }
            finally
            {
                exchange.Stop();
                context.CommandResult(NativeMethods.zelxAPIDisconnect);
                exchange.Dispose();
                FailWaitingMoves(new TrelkOfflineException(new TrelkError(ResultCode.Offline, "Dispose", null, null),
                                                           "the Controller was disposed"));
                dispatcher.Dispose();
                context.Dispose();
            }
        }

        private void StopMachine()
        {
            if (query.Armed())
            {
                bool cancelled = false;
                for (int axis = 0; axis < Axes.Count; axis++)
                {
                    if (!query.InMotion(axis)) continue;
                    context.CommandResult(h => NativeMethods.zelxCmdCancelMove(h, (uint)axis, 0));
                    cancelled = true;
                }
                // The axes decelerate under control before the drives go off.
                if (cancelled) exchange.WaitUntil(() => !query.Online() || query.MotionDone(-1, 0), StopWait);
            }
            // Sent whatever the last status said: the controller may have armed since.
            context.CommandResult(NativeMethods.zelxCmdDisarm);
            exchange.WaitUntil(() => !query.Online() || !query.Armed(), ArmWait);
        }

        private void ThrowIfDisposed()
        {
            if (Volatile.Read(ref disposed) != 0) throw new ObjectDisposedException(nameof(Controller));
        }

        private TrelkNoResponseException NoEffect(string operation, string message)
        {
            IReadOnlyList<string> posted = context.Notifications.All();
            return new TrelkNoResponseException(new TrelkError(ResultCode.NoResponse, operation, null,
                                                               posted.Count > 0 ? posted[posted.Count - 1] : null), message);
        }
    }
}
