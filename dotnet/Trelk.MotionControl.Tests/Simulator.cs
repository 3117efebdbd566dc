using System.Collections.Concurrent;
using System.Diagnostics;
using System.Net.NetworkInformation;
using System.Text.RegularExpressions;

namespace Trelk.MotionControl.Tests;

/// <summary>
/// A trelk-sim process with its console: commands in, answers and the verbose log of
/// every command received out. The library broadcasts its discovery on every IPv4
/// network it sees, so this refuses to start where any interface but loopback exists.
/// </summary>
public sealed class Simulator : IDisposable
{
    private static readonly Regex VerboseLine = new(@"^\d\d:\d\d:\d\d  ");
    private static readonly TimeSpan AnswerTimeout = TimeSpan.FromSeconds(5);
    private readonly Process process;
    private readonly BlockingCollection<string> answers = new();
    private readonly List<string> log = new();

    public Simulator(params string[] options)
    {
        RefuseOutsidePrivateNetwork();
        var start = new ProcessStartInfo(Paths.Required("TRELK_SIM"))
        {
            RedirectStandardInput = true,
            RedirectStandardOutput = true,
            UseShellExecute = false,
        };
        start.ArgumentList.Add("--verbose");
        foreach (string option in options) start.ArgumentList.Add(option);
        process = Process.Start(start)!;
        process.OutputDataReceived += (_, line) =>
        {
            if (line.Data == null) return;
            if (VerboseLine.IsMatch(line.Data)) lock (log) log.Add(line.Data);
            else answers.Add(line.Data);
        };
        process.BeginOutputReadLine();
        string banner = Answer();
        if (!banner.Contains("serving")) throw new InvalidOperationException($"trelk-sim did not start: {banner}");
    }

    public static void RefuseOutsidePrivateNetwork()
    {
        var others = NetworkInterface.GetAllNetworkInterfaces()
            .Where(i => i.NetworkInterfaceType != NetworkInterfaceType.Loopback).Select(i => i.Name).ToList();
        if (others.Count > 0)
            throw new InvalidOperationException("refusing to run: network interfaces other than loopback are present ("
                                                + string.Join(", ", others) + "); run inside tests/support/run_in_private_network.sh");
    }

    public string Answer() =>
        answers.TryTake(out string? line, AnswerTimeout) ? line : throw new TimeoutException("trelk-sim did not answer");

    /// <summary>Sends one console command; returns its first answer line.</summary>
    public string Command(string text)
    {
        process.StandardInput.WriteLine(text);
        process.StandardInput.Flush();
        return Answer();
    }

    /// <summary>Whether the controller reports its drives armed now.</summary>
    public bool Armed()
    {
        string first = Command("status");
        Answer();
        Answer(); // the table's heading
        for (int axis = 0; axis < 8; axis++) Answer();
        return first.StartsWith("armed: yes");
    }

    /// <summary>The position of an axis in counts and whether it moves, as the controller reports them.</summary>
    public (long Counts, bool Moving) Axis(string name)
    {
        Command("status");
        Answer();
        Answer();
        (long, bool) found = (0, false);
        for (int axis = 0; axis < 8; axis++)
        {
            string[] words = Answer().Split(' ', StringSplitOptions.RemoveEmptyEntries);
            if (words[0] == name) found = (long.Parse(words[1]), words[2] == "yes");
        }
        return found;
    }

    /// <summary>The verbose log without the status exchange: one entry per command.</summary>
    public List<string> CommandsReceived()
    {
        lock (log)
            return log.Where(line => !line.Contains("status request"))
                      .Select(line => line.Split("  ", 3)[2]).ToList();
    }

    /// <summary>
    /// Waits until the last commands received are these, in order (the name of each, its
    /// answer left out): the log is written as the controller's thread takes them in.
    /// </summary>
    public bool WaitForLastCommands(params string[] names) =>
        Wait.Until(() => CommandsReceived().TakeLast(names.Length).Select(entry => entry.Split("  ->")[0]).SequenceEqual(names));

    public void Dispose()
    {
        if (!process.HasExited)
        {
            process.StandardInput.WriteLine("quit");
            process.StandardInput.Flush();
            if (!process.WaitForExit(5000)) process.Kill();
        }
        process.WaitForExit();
        process.Dispose();
    }
}

public static class Paths
{
    public static string Required(string variable)
    {
        string? value = Environment.GetEnvironmentVariable(variable);
        if (string.IsNullOrEmpty(value) || !File.Exists(value))
            throw new InvalidOperationException($"{variable} must name an existing file (it is \"{value}\")");
        return value;
    }

    public static string Repository =>
        Environment.GetEnvironmentVariable("TRELK_SOURCE") ?? throw new InvalidOperationException("TRELK_SOURCE is not set");

    public static string Config =>
        Environment.GetEnvironmentVariable("TRELK_CONFIG") ?? Path.Combine(Repository, "sample", "trelkConfig.xml");
}

/// <summary>Waits for a condition, not for a time: polls it until it holds or the deadline passes.</summary>
public static class Wait
{
    public static bool Until(Func<bool> condition, double seconds = 10)
    {
        var clock = Stopwatch.StartNew();
        while (!condition())
        {
            if (clock.Elapsed.TotalSeconds > seconds) return condition();
            Thread.Sleep(5);
        }
        return true;
    }
}
