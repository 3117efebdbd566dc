namespace Trelk.MotionControl.Tests;

/// <summary>A program that ends with its Controller still connected: the end of the process stops the machine.</summary>
public class ExitTests
{
    [Theory]
    [InlineData("return")]
    [InlineData("throw")]
    public async Task The_end_of_a_program_that_never_disposed_stops_the_machine(string ending)
    {
        // The controller's own watchdog is off: only the host can stop the axis.
        using var simulator = new Simulator("--watchdog-ms", "0");
        var start = new System.Diagnostics.ProcessStartInfo("dotnet") { RedirectStandardOutput = true, RedirectStandardError = true };
        start.ArgumentList.Add(Paths.Required("TRELK_EXIT_PROGRAM"));
        start.ArgumentList.Add(Paths.Config);
        start.ArgumentList.Add(ending);
        using var process = System.Diagnostics.Process.Start(start)!;
        Task<string> error = process.StandardError.ReadToEndAsync();
        string output = await process.StandardOutput.ReadToEndAsync();
        await process.WaitForExitAsync();
        Assert.StartsWith("moving", output);
        Assert.Equal(ending == "return", process.ExitCode == 0);
        if (ending == "throw") Assert.Contains("the program gave up", await error);
        Assert.True(simulator.WaitForLastCommands("cancel X", "disarm", "session close"),
                    string.Join("\n", simulator.CommandsReceived()));
        Assert.False(simulator.Armed());
        var (counts, moving) = simulator.Axis("X");
        Assert.False(moving);
        Assert.InRange(counts, 1, 250L * 320 - 1);
    }
}
