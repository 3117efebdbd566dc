using System;
using System.Collections.Generic;

namespace Trelk.MotionControl.Native
{
    /// <summary>
    /// One context of the library with the binding's discipline around it: calls of the
    /// command path run one at a time and read the notifications they posted; the status
    /// queries post nothing and run beside them (the library orders them against the
    /// exchange). A failure raises the <see cref="TrelkException"/> of its result code.
    /// </summary>
    internal sealed class NativeContext : IDisposable
    {
        private readonly object commandGate = new object();
        private readonly object ringGate = new object();
        private readonly byte[] ring = new byte[NativeText.NotificationBuffer];

        private NativeContext(ContextHandle handle)
        {
            Handle = handle;
        }

        internal ContextHandle Handle { get; }

        internal NotificationLog Notifications { get; } = new NotificationLog();

        /// <summary>A new context in the state zelxAPIInitialize leaves.</summary>
        internal static NativeContext Create()
        {
            NativeLibraryLoader.EnsureLoaded();
            int result = NativeMethods.zelxAPIContextCreate(out ContextHandle handle);
            if (result != (int)ResultCode.Ok || handle.IsInvalid)
                throw TrelkException.For(new TrelkError((ResultCode)result, "zelxAPIContextCreate", null, null));
            return new NativeContext(handle);
        }

        /// <summary>Runs a call of the command path; raises its failure.</summary>
        internal void Command(string operation, Func<ContextHandle, int> call)
        {
            (int result, List<string> posted) = CommandResult(call);
            if (result != (int)ResultCode.Ok) throw TrelkException.For(ErrorReader.Read(Handle, result, operation, posted));
        }

        /// <summary>Runs a call of the command path; its result and the notifications it posted.</summary>
        internal (int Result, List<string> Posted) CommandResult(Func<ContextHandle, int> call)
        {
            lock (commandGate)
            {
                long mark = Notifications.Mark;
                int result = call(Handle);
                ReadNotifications();
                return (result, Notifications.Since(mark));
            }
        }

        /// <summary>Runs a status query or another call that posts nothing; raises its failure.</summary>
        internal void Query(string operation, int result)
        {
            if (result != (int)ResultCode.Ok)
                throw TrelkException.For(ErrorReader.Read(Handle, result, operation, ReadNotifications()));
        }

        internal bool Flag(string operation, int result, byte value)
        {
            Query(operation, result);
            return value != 0;
        }

        /// <summary>Takes the unread notifications out of the library into <see cref="Notifications"/>; returns them, oldest first.</summary>
        internal List<string> ReadNotifications()
        {
            lock (ringGate)
            {
                var newestFirst = new List<string>();
                while (NativeMethods.zelxAPIGetLastNotification(Handle, ring, out int length) == (int)ResultCode.Ok && length > 0)
                    newestFirst.Add(NativeText.Decode(ring, length));
                newestFirst.Reverse();
                Notifications.Append(newestFirst);
                return newestFirst;
            }
        }

        /// <summary>Destroys the context (a disarm if it is still online).</summary>
        public void Dispose()
        {
            lock (commandGate) Handle.Dispose();
        }
    }
}
