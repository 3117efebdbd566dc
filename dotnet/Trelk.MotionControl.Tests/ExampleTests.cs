using System.Diagnostics;

namespace Trelk.MotionControl.Tests;

/// <summary>The C# and VB.NET examples, as built, run against trelk-sim.</summary>
public class ExampleTests
{
    private static async Task<(int Exit, string Output, string Error)> Run(string program, Action<ProcessStartInfo>? adjust = null)
    {
        var start = new ProcessStartInfo("dotnet") { RedirectStandardOutput = true, RedirectStandardError = true };
        start.ArgumentList.Add(program);
        start.ArgumentList.Add(Paths.Config);
        adjust?.Invoke(start);
        using var process = Process.Start(start)!;
        Task<string> error = process.StandardError.ReadToEndAsync();
        string output = await process.StandardOutput.ReadToEndAsync();
        await process.WaitForExitAsync();
        return (process.ExitCode, output, await error);
    }

    public static TheoryData<string, byte[], string> WrongLibraries => new()
    {
        { "a 32-bit Windows DLL", InteropTests.Pe(0x014C), "is a 32-bit Windows DLL for X86; this 64-bit process (X64) needs a 64-bit ELF library for X64" },
        { "a 32-bit Arm library", InteropTests.Elf(1, 40), "is a 32-bit ELF library for Arm; this 64-bit process (X64) needs a 64-bit ELF library for X64" },
    };

    [Theory]
    [MemberData(nameof(WrongLibraries))]
    public async Task A_program_given_a_library_of_another_bitness_fails_naming_the_file_and_the_process(
        string what, byte[] image, string expected)
    {
        Assert.Equal(System.Runtime.InteropServices.Architecture.X64, System.Runtime.InteropServices.RuntimeInformation.ProcessArchitecture);
        string library = Path.Combine(Path.GetTempPath(), $"trelk-{Guid.NewGuid():N}-{what.Replace(' ', '-')}.so");
        File.WriteAllBytes(library, image);
        try
        {
            var (exit, output, error) = await Run(Paths.Required("TRELK_EXAMPLE_CSHARP"),
                                                   start => start.Environment["TRELK_LIBRARY"] = library);
            Assert.NotEqual(0, exit);
            Assert.Contains("Trelk.MotionControl.TrelkLibraryLoadException: " + library + " " + expected, error);
            Assert.DoesNotContain("BadImageFormatException", error);
            Assert.DoesNotContain("DllNotFoundException", error);
            Assert.Equal("", output);
        }
        finally
        {
            File.Delete(library);
        }
    }

    [Theory]
    [InlineData("TRELK_EXAMPLE_CSHARP")]
    [InlineData("TRELK_EXAMPLE_VB")]
    public async Task The_example_connects_arms_moves_two_axes_and_prints_the_status_and_events(string variable)
    {
        string program = Paths.Required(variable);
        using var simulator = new Simulator();
        var (exit, output, error) = await Run(program);
        Assert.True(exit == 0, $"exit {exit}: {error}\n{output}");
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
