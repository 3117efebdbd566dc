' Connect, arm, move two axes, read the status, with the events printed as they come.
'   dotnet run -- trelkConfig.xml
Imports Trelk.MotionControl

Module Program
    Sub Main(args As String())
        Dim configuration = If(args.Length > 0, args(0), "trelkConfig.xml")
        Using controller As New Controller(configuration)
            AddHandler controller.Notification, Sub(sender, e) Console.WriteLine("notification: " & e.Text.TrimEnd())
            AddHandler controller.MoveFinished,
                Sub(sender, e) Console.WriteLine($"move finished: {e.Axis} #{e.SequenceId} {If(e.Completed, "done", "cut short")}")
            AddHandler controller.Disarmed,
                Sub(sender, e) Console.WriteLine($"disarmed ({If(e.ByHost, "by this program", e.Text)})")
            AddHandler controller.LinkDown, Sub(sender, e) Console.WriteLine($"link down: {e.Cause} {e.Text}")

            controller.Arm()
            controller.Move("X", 60, 3000, 500)
            controller.Move("Y", 40, 3000, 500)
            Dim status = controller.Status()
            Console.WriteLine($"controller {status.Serial}: {If(status.Armed, "ARMED", "disarmed")}")
            For Each axis In status.Axes
                Console.WriteLine($"{axis.Name} {axis.Position:F4}")
            Next
            controller.Disarm()
        End Using
    End Sub
End Module
