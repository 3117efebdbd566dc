// Arms, starts a long move of X and ends while it runs, without Dispose:
//   Trelk.MotionControl.Tests.Exit CONFIG return|throw
using System;
using System.Threading;
using Trelk.MotionControl;

var controller = new Controller(args[0]);
controller.Arm();
_ = controller.MoveAsync("X", 250, 600, 100);
while (controller.Status().Axis("X").Position < 1.0) Thread.Sleep(5);
Console.WriteLine("moving");
Console.Out.Flush();
if (args[1] == "throw") throw new InvalidOperationException("the program gave up");
