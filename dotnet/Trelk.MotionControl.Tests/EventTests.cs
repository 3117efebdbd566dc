using System.Collections.Concurrent;

namespace Trelk.MotionControl.Tests;

/// <summary>Events raised from the exchange: off its thread, in order, through a captured SynchronizationContext.</summary>
public class EventTests
{
    [Fact]
    public void An_E_stop_raises_Disarmed_by_the_controller_with_its_reason()
    {
        using var simulator = new Simulator();
        using var controller = new Controller(Paths.Config);
        var disarmed = new BlockingCollection<DisarmedEventArgs>();
        controller.Disarmed += (_, e) => disarmed.Add(e);
        controller.Arm();
        simulator.Command("estop on");
        Assert.True(disarmed.TryTake(out DisarmedEventArgs? e, TimeSpan.FromSeconds(10)));
        Assert.Equal(DisarmCause.EStop, e!.Cause);
        Assert.False(e.ByHost);
        Assert.Null(e.Axis);
        Assert.Equal("ERROR: ESTOP Switch Triggered", e.Text);
        controller.Disarm(); // already disarmed: nothing new to report
        simulator.Command("estop off");
        controller.Arm();
        controller.Disarm();
        Assert.True(disarmed.TryTake(out e, TimeSpan.FromSeconds(10)));
        Assert.True(e!.ByHost);
    }

    [Fact]
    public void A_following_error_trip_raises_Disarmed_naming_the_axis_and_cuts_the_move_short()
    {
        using var simulator = new Simulator();
        using var controller = new Controller(Paths.Config);
        var disarmed = new BlockingCollection<DisarmedEventArgs>();
        var finished = new BlockingCollection<MoveFinishedEventArgs>();
        controller.Disarmed += (_, e) => disarmed.Add(e);
        controller.MoveFinished += (_, e) => finished.Add(e);
        controller.Arm();
        Task move = controller.MoveAsync("Y", 100, 600, 100);
        Assert.True(Wait.Until(() => controller.Status().Axis("Y").Position > 1.0));
        simulator.Command("follow-error Y 100000"); // beyond Y's MaxError_F
        Assert.True(disarmed.TryTake(out DisarmedEventArgs? e, TimeSpan.FromSeconds(10)));
        Assert.Equal(DisarmCause.FollowingError, e!.Cause);
        Assert.Equal("Y", e.Axis);
        Assert.Contains("Following Error Limit Exceeded on Axis 1", e.Text);
        Assert.True(finished.TryTake(out MoveFinishedEventArgs? f, TimeSpan.FromSeconds(10)));
        Assert.Equal("Y", f!.Axis);
        Assert.False(f.Completed);
        var error = Assert.Throws<TrelkMoveEndedShortException>(() => move.GetAwaiter().GetResult());
        Assert.Contains("it was cut short by a following-error trip on axis Y (ERROR: Following Error Limit Exceeded on Axis 1", error.Message);
    }

    [Fact]
    public void The_library_keeps_the_period_and_says_whether_real_time_scheduling_was_granted()
    {
        using var simulator = new Simulator();
        using var controller = new Controller(Paths.Config, new ControllerOptions { RealTimeExchange = true });
        LinkStatistics first = controller.LinkStatistics();
        Assert.True(first.ExchangeRunning);
        Assert.Equal(10000u, first.ExchangePeriodMicroseconds);
        Assert.True(Wait.Until(() => controller.LinkStatistics().ExchangeCyclesRun >= first.ExchangeCyclesRun + 50));
        if (!controller.LinkStatistics().RealtimeGranted)
            Assert.Contains(controller.Notifications, text => text.StartsWith("WARNING: Exchange thread runs without real-time scheduling"));
    }

    [Fact]
    public void A_pulled_cable_raises_LinkDown_with_its_cause_and_commands_then_raise_offline()
    {
        using var simulator = new Simulator();
        using var controller = new Controller(Paths.Config, new ControllerOptions { LinkTimeoutMilliseconds = 300 });
        var down = new BlockingCollection<LinkDownEventArgs>();
        controller.LinkDown += (_, e) => down.Add(e);
        simulator.Command("cable-pull 5000");
        Assert.True(down.TryTake(out LinkDownEventArgs? e, TimeSpan.FromSeconds(10)));
        Assert.Equal(ResultCode.Offline, e!.Cause);
        Assert.Equal("ERROR: Connection has timed out.", e.Text);
        Assert.False(controller.IsOnline);
        Assert.Throws<TrelkOfflineException>(() => controller.Arm());
    }

    [Fact]
    public void With_Reconnect_the_library_rides_out_a_pulled_cable_and_leaves_the_drives_disarmed()
    {
        using var simulator = new Simulator();
        using var controller = new Controller(Paths.Config,
                                              new ControllerOptions { LinkTimeoutMilliseconds = 300, Reconnect = true });
        var down = new BlockingCollection<LinkDownEventArgs>();
        controller.LinkDown += (_, e) => down.Add(e);
        controller.Arm();
        simulator.Command("cable-pull 1000");
        Assert.True(down.TryTake(out LinkDownEventArgs? e, TimeSpan.FromSeconds(10)));
        Assert.Equal(ResultCode.Offline, e!.Cause);
        Assert.True(Wait.Until(() => controller.Notifications.Any(text => text.StartsWith("TRELK connected again (attempt "))));
        Assert.True(controller.IsOnline);
        Assert.False(controller.IsArmed);
        controller.Arm();
        Assert.True(controller.IsArmed);
    }

    [Fact]
    public void Notifications_arrive_in_order_on_the_captured_SynchronizationContext()
    {
        using var simulator = new Simulator();
        using var form = new SingleThreadContext();
        var texts = new BlockingCollection<(string Text, bool OnForm)>();
        Controller controller = form.Invoke(() =>
        {
            var made = new Controller(Paths.Config);
            made.Notification += (_, e) => texts.Add((e.Text, form.OnItsThread));
            return made;
        });
        using (controller)
        {
            controller.Arm();
            controller.Disarm();
            var seen = new List<string>();
            bool DisarmedAfterArmed() => seen.Contains("TRELK Armed") && seen.LastIndexOf("TRELK Disarmed") > seen.IndexOf("TRELK Armed");
            while (!DisarmedAfterArmed() && texts.TryTake(out var item, TimeSpan.FromSeconds(10)))
            {
                Assert.True(item.OnForm, $"\"{item.Text}\" was raised off the form's thread");
                seen.Add(item.Text);
            }
            // The connection's own words first (the download disarms), then the session's, each once.
            Assert.Equal("TRELK Motion Control API (v1.01) Initialized", seen[0]);
            Assert.Equal(new[] { "TRELK Disarmed", "TRELK Armed", "TRELK Disarmed" }, seen.Where(t => t is "TRELK Armed" or "TRELK Disarmed"));
        }
    }

    [Fact]
    public async Task A_handler_that_blocks_does_not_stall_the_exchange()
    {
        using var simulator = new Simulator();
        // Made where no SynchronizationContext is current (the test runner's runs handlers side by side):
        // the handlers run one after another on the binding's thread.
        using var controller = await Task.Run(() => new Controller(Paths.Config));
        using var release = new ManualResetEventSlim();
        int calls = 0;
        controller.StatusCommitted += (_, _) =>
        {
            Interlocked.Increment(ref calls);
            release.Wait();
        };
        controller.Arm();
        Assert.True(Wait.Until(() => Volatile.Read(ref calls) == 1));
        uint before = controller.LinkStatistics().RepliesCommitted;
        // A hundred cycles with the handler blocked: the period holds, the watchdog never fires.
        Assert.True(Wait.Until(() => controller.LinkStatistics().RepliesCommitted >= before + 100, 30));
        Assert.True(simulator.Armed());
        Assert.True(controller.IsArmed);
        Assert.Equal(1, Volatile.Read(ref calls));
        release.Set();
        Assert.True(Wait.Until(() => Volatile.Read(ref calls) > 1));
    }

    /// <summary>A form's thread in miniature: one thread that runs what is posted to it.</summary>
    private sealed class SingleThreadContext : SynchronizationContext, IDisposable
    {
        private readonly BlockingCollection<(SendOrPostCallback, object?)> work = new();
        private readonly Thread thread;

        public SingleThreadContext()
        {
            thread = new Thread(() =>
            {
                SetSynchronizationContext(this);
                foreach (var (callback, state) in work.GetConsumingEnumerable()) callback(state);
            });
            thread.Start();
        }

        public bool OnItsThread => Thread.CurrentThread == thread;

        public override void Post(SendOrPostCallback d, object? state) => work.Add((d, state));

        public T Invoke<T>(Func<T> function)
        {
            var result = new TaskCompletionSource<T>();
            Post(_ =>
            {
                try { result.SetResult(function()); }
                catch (Exception error) { result.SetException(error); }
            }, null);
            return result.Task.GetAwaiter().GetResult();
        }

        public void Dispose()
        {
            work.CompleteAdding();
            thread.Join();
        }
    }
}

/// <summary>What a program does after the link dropped, and from inside a handler.</summary>
public class LinkLossTests
{
    [Fact]
    public void After_LinkDown_Reconnect_opens_a_new_session_and_the_machine_runs_again()
    {
        using var simulator = new Simulator();
        using var controller = new Controller(Paths.Config, new ControllerOptions { LinkTimeoutMilliseconds = 300 });
        using var down = new ManualResetEventSlim();
        controller.LinkDown += (_, _) => down.Set();
        controller.Arm();
        simulator.Command("cable-pull 1000");
        Assert.True(down.Wait(TimeSpan.FromSeconds(10)));
        Assert.False(controller.IsOnline);
        // The search goes on until the cable is back in.
        controller.Reconnect();
        Assert.True(controller.IsOnline);
        Assert.False(controller.IsArmed);
        controller.Arm();
        controller.Move("X", 5, 3000, 500);
        Assert.Equal(5.0, controller.Position("X"), 3);
        Assert.Equal(1u, controller.LinkStatistics().Reconnections);
    }

    [Fact]
    public async Task A_handler_may_dispose_its_Controller()
    {
        using var simulator = new Simulator();
        var controller = await Task.Run(() => new Controller(Paths.Config));
        using var disposed = new ManualResetEventSlim();
        controller.Disarmed += (_, e) =>
        {
            if (e.ByHost) return;
            controller.Dispose();
            disposed.Set();
        };
        controller.Arm();
        simulator.Command("estop on");
        Assert.True(disposed.Wait(TimeSpan.FromSeconds(10)));
        Assert.Throws<ObjectDisposedException>(() => controller.Arm());
        Assert.True(simulator.WaitForLastCommands("disarm", "session close"), string.Join("\n", simulator.CommandsReceived()));
    }

    [Fact]
    public async Task Cancelling_MoveAsync_stops_the_axis_on_the_controller()
    {
        using var simulator = new Simulator();
        using var controller = new Controller(Paths.Config);
        controller.Arm();
        using var cancellation = new CancellationTokenSource();
        Task move = controller.MoveAsync("X", 250, 600, 100, cancellation.Token);
        Assert.True(Wait.Until(() => controller.Status().Axis("X").Position > 1.0));
        cancellation.Cancel();
        await Assert.ThrowsAnyAsync<OperationCanceledException>(() => move);
        Assert.True(Wait.Until(() => !simulator.Axis("X").Moving));
        Assert.Contains(simulator.CommandsReceived(), entry => entry.StartsWith("cancel X"));
        Assert.InRange(simulator.Axis("X").Counts, 1, 250L * 320 - 1);
    }

    [Fact]
    public void A_jog_runs_until_disposed_and_stops_at_the_soft_limit_on_its_side()
    {
        using var simulator = new Simulator();
        using var controller = new Controller(Paths.Config);
        controller.Arm();
        using (controller.Jog("Z", +1, 600, 500))
            Assert.True(Wait.Until(() => controller.Status().Axis("Z").Position >= 2.0 - 1e-3));
        // Z's high soft limit: 800 counts, 2 units.
        Assert.Equal(2.0, controller.Position("Z"), 3);
        Assert.False(controller.Status().Axis("Z").InMotion);
        Assert.Throws<ArgumentException>(() => controller.Jog("B", +1, 600));
    }
}
