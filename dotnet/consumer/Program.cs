using System.Globalization;
using Trelk.MotionControl;

// A session as a user's program runs it, with the package as NuGet delivered it.
using (var controller = new Controller(args[0]))
{
    controller.Arm();
    controller.Move("X", 12.5, 3000, 500);
    Console.WriteLine("X " + controller.Status().Axis("X").Position.ToString("F4", CultureInfo.InvariantCulture));
}
// Which library file the process mapped: the package's own, not one found elsewhere.
foreach (string line in File.ReadLines("/proc/self/maps"))
    if (line.EndsWith("libTRELKMotionControlAPI.so") || line.Contains("libTRELKMotionControlAPI.so."))
    {
        Console.WriteLine("loaded " + line.Substring(line.IndexOf('/')));
        break;
    }
