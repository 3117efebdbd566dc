"""Result codes, the exceptions that carry them, and the binding's warnings."""

import enum

from .refusal_codes import explain_refusal


class ResultCode(enum.IntEnum):
    """What every export returns."""

    RESULT_OK = 0
    RESULT_OFFLINE = 1
    RESULT_WRONG_ARM_STATE = 2
    RESULT_INVALID_ARGUMENT = 3
    RESULT_CONTROLLER_ERROR = 4
    RESULT_NO_RESPONSE = 5
    RESULT_SESSION_MISMATCH = 6
    RESULT_CONFIG_ERROR = 7
    RESULT_INTERNAL_ERROR = 8


class TrelkError(Exception):
    """A call failed. code is the ResultCode (its name: code.name), call the
    export or step that failed, notification the newest notification the
    call posted (the words saying why), or None; cause, for an OfflineError,
    what dropped the link ("ERROR: Connection has timed out."), or None."""

    def __init__(self, code, call, notification=None, message=None, cause=None):
        try:
            code = ResultCode(code)
            name = code.name
        except ValueError:
            name = f"result {code}"
        self.code = code
        self.call = call
        self.notification = notification
        self.cause = cause
        text = message or f"{call} failed"
        text += f": {name}"
        if notification:
            meaning = explain_refusal(notification)
            text += f" ({notification}{'; ' + meaning if meaning else ''})"
        if cause and cause != notification:
            text += f"; the link was dropped: {cause}"
        super().__init__(text)

    @property
    def name(self):
        return self.code.name if isinstance(self.code, ResultCode) else str(self.code)


class OfflineError(TrelkError):
    """RESULT_OFFLINE: no controller online, none found, or the link was lost."""


class WrongArmStateError(TrelkError):
    """RESULT_WRONG_ARM_STATE: motion while disarmed, download while armed."""


class InvalidArgumentError(TrelkError):
    """RESULT_INVALID_ARGUMENT: an index or value out of range."""


class ControllerError(TrelkError):
    """RESULT_CONTROLLER_ERROR: the controller refused (its error code is in the
    notification) or disarmed by itself."""


class NoResponseError(TrelkError):
    """RESULT_NO_RESPONSE: no acknowledgement within the command's tries, or an
    effect the status never showed."""


class SessionMismatchError(TrelkError):
    """RESULT_SESSION_MISMATCH: a status reply of another session; link dropped."""


class ConfigError(TrelkError):
    """RESULT_CONFIG_ERROR: configuration unusable, not loaded or not downloaded."""


class InternalError(TrelkError):
    """RESULT_INTERNAL_ERROR: the library failed inside itself (out of memory)."""


_BY_CODE = {
    ResultCode.RESULT_OFFLINE: OfflineError,
    ResultCode.RESULT_WRONG_ARM_STATE: WrongArmStateError,
    ResultCode.RESULT_INVALID_ARGUMENT: InvalidArgumentError,
    ResultCode.RESULT_CONTROLLER_ERROR: ControllerError,
    ResultCode.RESULT_NO_RESPONSE: NoResponseError,
    ResultCode.RESULT_SESSION_MISMATCH: SessionMismatchError,
    ResultCode.RESULT_CONFIG_ERROR: ConfigError,
    ResultCode.RESULT_INTERNAL_ERROR: InternalError,
}


class InvalidAxisError(InvalidArgumentError, ValueError):
    """An axis that is not one of X Y Z A B C D E or 0-7 (found before anything is
    sent); a ValueError too, as it was before it had a class of its own."""

    def __init__(self, message):
        super().__init__(ResultCode.RESULT_INVALID_ARGUMENT, "axis", None, message)


class SoftLimitError(InvalidArgumentError):
    """A move whose target lies beyond the axis's soft limit (found before anything
    is sent), or that ended at the limit. limit names it: "SoftLimitHi"/"SoftLimitLo"."""

    def __init__(self, call, message, limit):
        super().__init__(ResultCode.RESULT_INVALID_ARGUMENT, call, None, message)
        self.limit = limit


class MoveEndedShortError(ControllerError):
    """A move the controller reported done away from its target; position is where
    the axis stands, target where it was sent, limit the soft limit it met or None."""

    def __init__(self, call, message, position, target, limit=None, notification=None):
        super().__init__(ResultCode.RESULT_CONTROLLER_ERROR, call, notification, message)
        self.position = position
        self.target = target
        self.limit = limit


def error_for(code, call, notification=None, message=None, cause=None):
    """The exception of the class that belongs to the code."""
    try:
        cls = _BY_CODE.get(ResultCode(code), TrelkError)
    except ValueError:
        cls = TrelkError
    return cls(code, call, notification, message, cause)


class TrelkWarning(UserWarning):
    """What the binding warns of without refusing (warnings.simplefilter("error",
    trelk.TrelkWarning) makes each one an exception)."""


class ConfigWarning(TrelkWarning):
    """The configuration check has findings (or could not run) for the file loaded."""


class MotionLimitWarning(TrelkWarning):
    """A move, jog or homing beyond the axis's configured MaxVelocity or MaxAcceleration:
    the controller does not hold a move to them."""
