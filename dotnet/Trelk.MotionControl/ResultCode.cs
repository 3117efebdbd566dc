namespace Trelk.MotionControl
{
    /// <summary>What every export of the library returns (TRELKResultCode).</summary>
    public enum ResultCode
    {
        /// <summary>RESULT_OK: success.</summary>
        Ok = 0,
        /// <summary>RESULT_OFFLINE: no controller online (nothing was sent), or the link was lost.</summary>
        Offline = 1,
        /// <summary>RESULT_WRONG_ARM_STATE: motion while disarmed, a configuration download while armed.</summary>
        WrongArmState = 2,
        /// <summary>RESULT_INVALID_ARGUMENT: an axis, channel, port, bit or value out of range.</summary>
        InvalidArgument = 3,
        /// <summary>RESULT_CONTROLLER_ERROR: the controller refused, or disarmed by itself.</summary>
        ControllerError = 4,
        /// <summary>RESULT_NO_RESPONSE: no acknowledgement within the command's tries.</summary>
        NoResponse = 5,
        /// <summary>RESULT_SESSION_MISMATCH: a status reply of another session; the link was dropped.</summary>
        SessionMismatch = 6,
        /// <summary>RESULT_CONFIG_ERROR: the configuration is unusable, not loaded, or its download failed.</summary>
        ConfigError = 7,
        /// <summary>RESULT_INTERNAL_ERROR: the library failed inside itself (out of memory).</summary>
        InternalError = 8,
        /// <summary>RESULT_WOULD_DEADLOCK: called from inside an event callback where it would wait for that callback.</summary>
        WouldDeadlock = 9,
    }
}
