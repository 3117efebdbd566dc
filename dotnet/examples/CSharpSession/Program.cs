// Connect, arm, move two axes, read the status, with the events printed as they come.
//   dotnet run -- trelkConfig.xml
using System;
using Trelk.MotionControl;

string configuration = args.Length > 0 ? args[0] : "trelkConfig.xml";
using var controller = new Controller(configuration);
controller.Notification += (_, e) => Console.WriteLine($"notification: {e.Text.TrimEnd()}");
controller.MoveFinished += (_, e) => Console.WriteLine($"move finished: {e.Axis} #{e.SequenceId} {(e.Completed ? "done" : "cut short")}");
controller.Disarmed += (_, e) => Console.WriteLine($"disarmed ({(e.ByHost ? "by this program" : e.Text)})");
controller.LinkDown += (_, e) => Console.WriteLine($"link down: {e.Cause} {e.Text}");

controller.Arm();
controller.Move("X", 60, 3000, 500);
controller.Move("Y", 40, 3000, 500);
ControllerStatus status = controller.Status();
Console.WriteLine($"controller {status.Serial}: {(status.Armed ? "ARMED" : "disarmed")}");
foreach (AxisStatus axis in status.Axes)
    Console.WriteLine($"{axis.Name} {axis.Position:F4}");
controller.Disarm();
