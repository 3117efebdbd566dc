using System.Diagnostics;

namespace Trelk.MotionControl.Tests;

/// <summary>The C# and VB.NET examples, as built, run against trelk-sim.</summary>
public class ExampleTests
{
    [Theory]
    [InlineData("TRELK_EXAMPLE_CSHARP")]
    [InlineData("TRELK_EXAMPLE_VB")]
    public async Task The_example_connects_arms_moves_two_axes_and_prints_the_status_and_events(string variable)
    {
        string program = Paths.Required(variable);
        using var simulator = new Simulator();
        var start = new ProcessStartInfo("dotnet") { RedirectStandardOutput = true, RedirectStandardError = true };
        start.ArgumentList.Add(program);
        start.ArgumentList.Add(Paths.Config);
        using var process = Process.Start(start)!;
        Task<string> error = process.StandardError.ReadToEndAsync();
        string output = await process.StandardOutput.ReadToEndAsync();
        await process.WaitForExitAsync();
        Assert.True(process.ExitCode == 0, $"exit {process.ExitCode}: {await error}\n{output}");
        var lines = output.Split('\n').Select(line => line.TrimEnd('\r')).ToList();
        foreach (string expected in new[]
                 {
                     "notification: TRELK Armed", "move finished: X #1 done", "move finished: Y #2 done",
                     "controller a1b2c3: ARMED", "X 60.0000", "Y 40.0000", "Z 0.0000", "disarmed (by this program)",
                 })
            Assert.Contains(expected, lines);
        Assert.True(lines.IndexOf("move finished: X #1 done") < lines.IndexOf("move finished: Y #2 done"), output);
        Assert.False(simulator.Armed());
        Assert.Equal(60L * 320, simulator.Axis("X").Counts);
    }
}
