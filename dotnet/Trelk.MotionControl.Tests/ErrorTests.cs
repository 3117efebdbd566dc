namespace Trelk.MotionControl.Tests;

/// <summary>Each exception type from a real failure, carrying the typed error.</summary>
public class ErrorTests
{
    [Fact]
    public void No_controller_raises_TrelkOfflineException_from_the_connect()
    {
        Simulator.RefuseOutsidePrivateNetwork();
        var options = new ControllerOptions { ConnectTimeout = TimeSpan.Zero };
        var error = Assert.Throws<TrelkOfflineException>(() => new Controller(Paths.Config, options));
        Assert.Equal(ResultCode.Offline, error.Result);
        Assert.Equal("zelxAPIConnect", error.Operation);
        Assert.Null(error.ControllerCode);
        Assert.Contains("connecting to any controller: Offline", error.Message);
    }

    [Fact]
    public void A_missing_configuration_raises_TrelkConfigException()
    {
        var error = Assert.Throws<TrelkConfigException>(() => new Controller("/nonexistent/trelkConfig.xml"));
        Assert.Equal("zelxAPILoadXMLConfigUTF8", error.Operation);
        Assert.NotNull(error.Text);
    }

    [Fact]
    public void An_arm_the_controller_refuses_raises_TrelkControllerException_with_its_words()
    {
        using var simulator = new Simulator();
        using var controller = new Controller(Paths.Config);
        simulator.Command("estop on");
        var error = Assert.Throws<TrelkControllerException>(() => controller.Arm());
        Assert.Equal(ResultCode.ControllerError, error.Result);
        Assert.Equal("zelxCmdArm", error.Operation);
        Assert.StartsWith("ERROR:", error.Text);
        // 109: an arm while the E-stop is active, the controller's own code.
        Assert.Equal(109, error.ControllerCode);
        Assert.Contains("controller error code 109", error.Message);
    }

    [Fact]
    public void A_move_while_disarmed_raises_TrelkWrongArmStateException()
    {
        using var simulator = new Simulator();
        using var controller = new Controller(Paths.Config);
        var error = Assert.Throws<TrelkWrongArmStateException>(() => controller.Move("X", 5, 600, 100));
        Assert.Equal("zelxCmdExecuteMove", error.Operation);
    }

    [Fact]
    public void A_command_without_an_answer_raises_TrelkNoResponseException()
    {
        using var simulator = new Simulator();
        // A link timeout longer than the command's tries: the command runs out of tries first.
        using var controller = new Controller(Paths.Config, new ControllerOptions { LinkTimeoutMilliseconds = 60000 });
        simulator.Command("cable-pull 60000");
        var error = Assert.Throws<TrelkNoResponseException>(() => controller.SetDac(1.0));
        Assert.Equal("zelxCmdSetDACOutput", error.Operation);
        Assert.StartsWith("ERROR:", error.Text);
    }

    [Fact]
    public void A_target_beyond_the_soft_limit_is_refused_before_it_is_sent()
    {
        using var simulator = new Simulator();
        using var controller = new Controller(Paths.Config);
        controller.Arm();
        var error = Assert.Throws<TrelkSoftLimitException>(() => controller.Move("X", 1000, 3000, 500));
        Assert.Equal("SoftLimitHi", error.Limit);
        Assert.Contains("300.0000 units (SoftLimitHi 96000 counts)", error.Message);
        Assert.DoesNotContain(simulator.CommandsReceived(), entry => entry.StartsWith("move"));
    }

    [Fact]
    public void A_move_the_controller_stops_at_its_soft_limit_raises_TrelkMoveEndedShortException_naming_it()
    {
        using var simulator = new Simulator();
        using var controller = new Controller(Paths.Config, new ControllerOptions { CheckSoftLimitsBeforeSending = false });
        controller.Arm();
        var error = Assert.Throws<TrelkMoveEndedShortException>(() => controller.Move("X", 320, 6000, 1000));
        Assert.Equal("SoftLimitHi", error.Limit);
        Assert.Equal(300.0, error.Position, 3);
        Assert.Contains("ended at 300.0000", error.Message);
        Assert.Contains("SoftLimitHi 96000 counts", error.Message);
    }

    [Fact]
    public void A_move_an_E_stop_cuts_short_raises_naming_the_disarm()
    {
        using var simulator = new Simulator();
        using var controller = new Controller(Paths.Config);
        controller.Arm();
        Task move = controller.MoveAsync("X", 250, 600, 100);
        Assert.True(Wait.Until(() => controller.Status().Axis("X").InMotion));
        simulator.Command("estop on");
        var error = Assert.Throws<TrelkMoveEndedShortException>(() => move.GetAwaiter().GetResult());
        Assert.Contains("it was cut short by the E-stop (ERROR: ESTOP Switch Triggered)", error.Message);
        Assert.Null(error.Limit);
    }
}
