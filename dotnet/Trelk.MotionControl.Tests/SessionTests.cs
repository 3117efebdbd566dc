namespace Trelk.MotionControl.Tests;

/// <summary>A session as a program runs it: connect, arm, move, status, Dispose.</summary>
public class SessionTests
{
    private const int CountsPerUnitX = 320; // sample/trelkConfig.xml

    [Fact]
    public void A_session_moves_two_axes_and_the_status_shows_them_in_units()
    {
        using var simulator = new Simulator();
        using (var controller = new Controller(Paths.Config))
        {
            Assert.True(controller.IsOnline);
            Assert.Equal("a1b2c3", controller.Serial);
            controller.Arm();
            Assert.True(simulator.Armed());
            controller.Move("X", 60, 3000, 500);
            controller.Move("Y", 40, 3000, 500);
            ControllerStatus status = controller.Status();
            Assert.True(status.Armed);
            Assert.Equal(60.0, status.Axis("X").Position, 3);
            Assert.Equal(40.0, status.Axis("y").Position, 3);
            Assert.False(status.Axis("X").InMotion);
            Assert.Equal(8, status.Axes.Count);
            Assert.Equal(60L * CountsPerUnitX, simulator.Axis("X").Counts);
            Assert.True(controller.LinkStatistics().RepliesCommitted > 0);
        }
        Assert.False(simulator.Armed());
        Assert.True(simulator.WaitForLastCommands("disarm", "session close"), string.Join("\n", simulator.CommandsReceived()));
    }

    [Fact]
    public async Task MoveAsync_completes_when_the_status_shows_the_move_done_and_sequence_ids_differ()
    {
        using var simulator = new Simulator();
        using var controller = new Controller(Paths.Config);
        controller.Arm();
        var finished = new List<MoveFinishedEventArgs>();
        controller.MoveFinished += (_, e) => { lock (finished) finished.Add(e); };
        await controller.MoveAsync("X", 10, 3000, 500);
        Assert.Equal(10.0, controller.Position("X"), 3);
        await controller.MoveByAsync("X", -2.5, 3000, 500);
        Assert.Equal(7.5, controller.Position("X"), 3);
        Assert.True(Wait.Until(() => { lock (finished) return finished.Count == 2; }));
        lock (finished)
        {
            Assert.All(finished, e => Assert.True(e.Completed));
            Assert.All(finished, e => Assert.Equal("X", e.Axis));
            Assert.NotEqual(finished[0].SequenceId, finished[1].SequenceId);
        }
    }

    [Fact]
    public void Dispose_with_a_move_running_cancels_disarms_and_closes_the_session()
    {
        // The controller's own watchdog is off: only the host can stop the axis.
        using var simulator = new Simulator("--watchdog-ms", "0");
        var controller = new Controller(Paths.Config);
        controller.Arm();
        Task move = controller.MoveAsync("X", 250, 600, 100);
        // Under way, not only started: the axis has left its place.
        Assert.True(Wait.Until(() => controller.Status().Axis("X").Position > 1.0));
        controller.Dispose();
        Assert.False(simulator.Armed());
        var (counts, moving) = simulator.Axis("X");
        Assert.False(moving);
        Assert.InRange(counts, 1, 250L * CountsPerUnitX - 1);
        Assert.True(simulator.WaitForLastCommands("cancel X", "disarm", "session close"),
                    string.Join("\n", simulator.CommandsReceived()));
        // The move's task ends too: as cut short, or as the Controller gone.
        Assert.ThrowsAny<TrelkException>(() => move.GetAwaiter().GetResult());
    }

    [Fact]
    public async Task Two_Controllers_drive_two_controllers_at_once()
    {
        using var simulator = new Simulator("--second-address", "127.0.0.2");
        using var first = new Controller(Paths.Config, new ControllerOptions { SerialFilter = "a1b2c3" });
        using var second = new Controller(Paths.Config, new ControllerOptions { SerialFilter = "a1b2c4" });
        first.Arm();
        second.Arm();
        Task a = first.MoveAsync("X", 20, 3000, 500);
        Task b = second.MoveAsync("X", 30, 3000, 500);
        await Task.WhenAll(a, b);
        Assert.Equal("a1b2c3", first.Serial);
        Assert.Equal("a1b2c4", second.Serial);
        Assert.Equal(20.0, first.Position("X"), 3);
        Assert.Equal(30.0, second.Position("X"), 3);
    }

    [Fact]
    public void A_Controller_given_an_address_connects_to_the_controller_there()
    {
        using var simulator = new Simulator("--second-address", "127.0.0.2");
        using var controller = new Controller(Paths.Config, new ControllerOptions { Controllers = new[] { "127.0.0.2" } });
        Assert.Equal("a1b2c4", controller.Serial);
        controller.Arm();
        controller.Move("X", 5, 3000, 500);
        Assert.Equal(5.0, controller.Position("X"), 3);
    }

    [Fact]
    public void An_address_that_is_none_is_refused_naming_it()
    {
        Simulator.RefuseOutsidePrivateNetwork();
        var error = Assert.Throws<TrelkInvalidArgumentException>(() =>
            new Controller(Paths.Config, new ControllerOptions { Controllers = new[] { "1.2.3" } }));
        Assert.Equal("zelxAPIConnectTo", error.Operation);
        Assert.Contains("1.2.3", error.Text);
    }

    [Fact]
    public void Outputs_the_DAC_and_a_homing_show_in_the_status()
    {
        using var simulator = new Simulator();
        using var controller = new Controller(Paths.Config);
        controller.Arm();
        controller.SetOutput(11, 3, true);
        Assert.True(controller.Status().Output(11, 3));
        controller.SetOutput(11, 3, false);
        Assert.False(controller.Output(11, 3));
        controller.SetDac(2.5);
        Assert.Contains("DAC: 2.50 V", simulator.Command("status"));
        for (int line = 0; line < 10; line++) simulator.Answer();
        controller.Home("Z", 0, 600, 500);
        Assert.True(controller.Status().Axis("Z").HomeFound);
    }
}
