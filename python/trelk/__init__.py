"""Python binding of the TRELK Motion Control API.

trelk.Controller is a session with a controller (context manager, background
status exchange, waits for effects); trelk.Api the exports as Python calls;
trelk.load_library() the ctypes library with every export typed.

The library is looked for in this order: the path given (Controller(...,
library=PATH), Api(PATH), load_library(PATH)), the environment variable
TRELK_LIBRARY, the file beside this package, then the system loader's search
(libTRELKMotionControlAPI.so.1 on Linux).
"""

from .api import Api
from .controller import Controller
from .config_check import AxisConfiguration, ConfigurationCheck, LimitSwitch
from .errors import (
    ConfigError,
    ConfigWarning,
    ControllerError,
    InternalError,
    InvalidArgumentError,
    InvalidAxisError,
    MotionLimitWarning,
    MoveEndedShortError,
    NoResponseError,
    OfflineError,
    ResultCode,
    SessionMismatchError,
    SoftLimitError,
    TrelkError,
    TrelkWarning,
    WrongArmStateError,
)
from .library import ENVIRONMENT_VARIABLE, PROTOTYPES, LibraryNotFound, load_library
from .soft_limits import AxisSoftLimits, read_soft_limits
from .status import AXIS_NAMES, AxisStatus, LinkStatistics, Status
from .trace import StatusRecorder

__version__ = "1.1.0"

__all__ = [
    "AXIS_NAMES",
    "Api",
    "AxisConfiguration",
    "AxisSoftLimits",
    "AxisStatus",
    "ConfigError",
    "ConfigWarning",
    "ConfigurationCheck",
    "Controller",
    "ControllerError",
    "ENVIRONMENT_VARIABLE",
    "InternalError",
    "InvalidArgumentError",
    "InvalidAxisError",
    "LimitSwitch",
    "LibraryNotFound",
    "LinkStatistics",
    "MotionLimitWarning",
    "MoveEndedShortError",
    "NoResponseError",
    "OfflineError",
    "PROTOTYPES",
    "ResultCode",
    "SessionMismatchError",
    "SoftLimitError",
    "Status",
    "StatusRecorder",
    "TrelkError",
    "TrelkWarning",
    "WrongArmStateError",
    "load_library",
    "read_soft_limits",
]
