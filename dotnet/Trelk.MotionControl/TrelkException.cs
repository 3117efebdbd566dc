using System;

namespace Trelk.MotionControl
{
    /// <summary>
    /// A call failed: the library returned a result code other than RESULT_OK, or an
    /// effect the status should show never showed. <see cref="Error"/> is the typed
    /// error; each result code has a subclass (<see cref="TrelkOfflineException"/>, ...).
    /// </summary>
    public class TrelkException : Exception
    {
        /// <summary>Makes the exception of a typed error with a message of the binding's own.</summary>
        public TrelkException(TrelkError error, string? message = null)
            : base(Describe(error, message))
        {
            Error = error;
        }

        /// <summary>The typed error: result, export, controller code, text.</summary>
        public TrelkError Error { get; }

        /// <summary>The result code (<see cref="TrelkError.Result"/>).</summary>
        public ResultCode Result => Error.Result;

        /// <summary>The export that failed (<see cref="TrelkError.Operation"/>).</summary>
        public string Operation => Error.Operation;

        /// <summary>The controller's own error code when it refused, else null.</summary>
        public int? ControllerCode => Error.ControllerCode;

        /// <summary>The notification the call posted, or null.</summary>
        public string? Text => Error.Text;

        /// <summary>The exception of the class that belongs to the error's result code.</summary>
        public static TrelkException For(TrelkError error, string? message = null) => error.Result switch
        {
            ResultCode.Offline => new TrelkOfflineException(error, message),
            ResultCode.WrongArmState => new TrelkWrongArmStateException(error, message),
            ResultCode.InvalidArgument => new TrelkInvalidArgumentException(error, message),
            ResultCode.ControllerError => new TrelkControllerException(error, message),
            ResultCode.NoResponse => new TrelkNoResponseException(error, message),
            ResultCode.SessionMismatch => new TrelkSessionMismatchException(error, message),
            ResultCode.ConfigError => new TrelkConfigException(error, message),
            ResultCode.InternalError => new TrelkInternalException(error, message),
            ResultCode.WouldDeadlock => new TrelkWouldDeadlockException(error, message),
            _ => new TrelkException(error, message),
        };

        private static string Describe(TrelkError error, string? message)
        {
            string name = Enum.IsDefined(typeof(ResultCode), error.Result) ? error.Result.ToString() : $"result {(int)error.Result}";
            string text = (message ?? $"{error.Operation} failed") + $": {name}";
            if (error.ControllerCode is int code) text += $", controller error code {code}";
            if (!string.IsNullOrEmpty(error.Text)) text += $" ({error.Text})";
            return text;
        }
    }

    /// <summary>RESULT_OFFLINE: no controller online, none found, or the link was lost.</summary>
    public class TrelkOfflineException : TrelkException
    {
        /// <inheritdoc cref="TrelkException(TrelkError, string)"/>
        public TrelkOfflineException(TrelkError error, string? message = null) : base(error, message) { }
    }

    /// <summary>RESULT_WRONG_ARM_STATE: motion while disarmed, a download while armed.</summary>
    public class TrelkWrongArmStateException : TrelkException
    {
        /// <inheritdoc cref="TrelkException(TrelkError, string)"/>
        public TrelkWrongArmStateException(TrelkError error, string? message = null) : base(error, message) { }
    }

    /// <summary>RESULT_INVALID_ARGUMENT: an index or value out of range.</summary>
    public class TrelkInvalidArgumentException : TrelkException
    {
        /// <inheritdoc cref="TrelkException(TrelkError, string)"/>
        public TrelkInvalidArgumentException(TrelkError error, string? message = null) : base(error, message) { }
    }

    /// <summary>RESULT_CONTROLLER_ERROR: the controller refused (<see cref="TrelkException.ControllerCode"/>) or disarmed by itself.</summary>
    public class TrelkControllerException : TrelkException
    {
        /// <inheritdoc cref="TrelkException(TrelkError, string)"/>
        public TrelkControllerException(TrelkError error, string? message = null) : base(error, message) { }
    }

    /// <summary>RESULT_NO_RESPONSE: no acknowledgement within the command's tries, or an effect the status never showed.</summary>
    public class TrelkNoResponseException : TrelkException
    {
        /// <inheritdoc cref="TrelkException(TrelkError, string)"/>
        public TrelkNoResponseException(TrelkError error, string? message = null) : base(error, message) { }
    }

    /// <summary>RESULT_SESSION_MISMATCH: a status reply of another session; the link was dropped.</summary>
    public class TrelkSessionMismatchException : TrelkException
    {
        /// <inheritdoc cref="TrelkException(TrelkError, string)"/>
        public TrelkSessionMismatchException(TrelkError error, string? message = null) : base(error, message) { }
    }

    /// <summary>RESULT_CONFIG_ERROR: the configuration is unusable, not loaded, or not downloaded.</summary>
    public class TrelkConfigException : TrelkException
    {
        /// <inheritdoc cref="TrelkException(TrelkError, string)"/>
        public TrelkConfigException(TrelkError error, string? message = null) : base(error, message) { }
    }

    /// <summary>RESULT_INTERNAL_ERROR: the library failed inside itself.</summary>
    public class TrelkInternalException : TrelkException
    {
        /// <inheritdoc cref="TrelkException(TrelkError, string)"/>
        public TrelkInternalException(TrelkError error, string? message = null) : base(error, message) { }
    }

    /// <summary>RESULT_WOULD_DEADLOCK: a call from inside the library's event callback that would wait for it.</summary>
    public class TrelkWouldDeadlockException : TrelkException
    {
        /// <inheritdoc cref="TrelkException(TrelkError, string)"/>
        public TrelkWouldDeadlockException(TrelkError error, string? message = null) : base(error, message) { }
    }

    /// <summary>
    /// A move whose target lies beyond the axis's soft limit, found before anything was
    /// sent. <see cref="Limit"/> names it: "SoftLimitHi" or "SoftLimitLo".
    /// </summary>
    public class TrelkSoftLimitException : TrelkInvalidArgumentException
    {
        /// <summary>Makes the exception; the error's operation is the move's export.</summary>
        public TrelkSoftLimitException(string message, string limit)
            : base(new TrelkError(ResultCode.InvalidArgument, "zelxCmdExecuteMove", null, null), message)
        {
            Limit = limit;
        }

        /// <summary>"SoftLimitHi" or "SoftLimitLo".</summary>
        public string Limit { get; }
    }

    /// <summary>
    /// A move that ended away from its target: cut short by a disarm, stopped at a soft
    /// limit, cancelled, or stopped by the controller. The message says which.
    /// </summary>
    public class TrelkMoveEndedShortException : TrelkControllerException
    {
        /// <summary>Makes the exception.</summary>
        public TrelkMoveEndedShortException(TrelkError error, string message, string axis, double position, double target, string? limit)
            : base(error, message)
        {
            Axis = axis;
            Position = position;
            Target = target;
            Limit = limit;
        }

        /// <summary>The axis ("X" .. "E").</summary>
        public string Axis { get; }

        /// <summary>Where the axis stands [units].</summary>
        public double Position { get; }

        /// <summary>Where it was sent [units].</summary>
        public double Target { get; }

        /// <summary>The soft limit it stopped at ("SoftLimitHi", "SoftLimitLo"), or null.</summary>
        public string? Limit { get; }
    }

    /// <summary>
    /// The native library could not be loaded: missing, or built for another bitness or
    /// processor than the process. The message names the file and the process.
    /// </summary>
    public class TrelkLibraryLoadException : Exception
    {
        /// <summary>Makes the exception.</summary>
        public TrelkLibraryLoadException(string message, Exception? inner = null) : base(message, inner) { }
    }
}
