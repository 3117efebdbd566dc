"""Finding and loading the shared library, and the prototype of every export.

The library's exports form two paths with a lock each (the header lists
them): the exchange path (the data exchange, the digital output request, the
status queries) runs beside a command that waits for its answer. PATHS says
which export belongs to which; Api keeps to the same two paths.
"""

import ctypes
import os
import sys
from pathlib import Path

ENVIRONMENT_VARIABLE = "TRELK_LIBRARY"

# The encoding of the library's texts (notifications): the ANSI code page on
# Windows, UTF-8 elsewhere.
TEXT_ENCODING = "mbcs" if sys.platform.startswith("win") else "utf-8"

# Room the exports write into without being told the size of the buffer.
VERSION_BUFFER = 5
SERIAL_BUFFER = 9
NOTIFICATION_BUFFER = 1024  # up to 1023 characters, no terminating zero

_i32 = ctypes.c_int32
_u32 = ctypes.c_uint32
_f64 = ctypes.c_double
_text = ctypes.c_char_p
_buffer = ctypes.c_char_p  # a caller-owned buffer the export writes into
_p_u8 = ctypes.POINTER(ctypes.c_uint8)
_p_i32 = ctypes.POINTER(ctypes.c_int32)
_p_f64 = ctypes.POINTER(ctypes.c_double)


class LinkStatisticsStruct(ctypes.Structure):
    """TRELKLinkStatistics of the header, member for member; size is set by the caller."""

    _fields_ = [
        ("size", ctypes.c_uint32),
        ("statusRequestsSent", ctypes.c_uint32),
        ("repliesCommitted", ctypes.c_uint32),
        ("passedOverForeignSender", ctypes.c_uint32),
        ("passedOverShort", ctypes.c_uint32),
        ("passedOverWrongCode", ctypes.c_uint32),
        ("passedOverWrongSession", ctypes.c_uint32),
        ("passedOverEmptyOrOversized", ctypes.c_uint32),
        ("acknowledgementsTaken", ctypes.c_uint32),
        ("refusals", ctypes.c_uint32),
        ("noResponses", ctypes.c_uint32),
        ("roundTripsMeasured", ctypes.c_uint32),
        ("roundTripMinMicroseconds", ctypes.c_uint32),
        ("roundTripMeanMicroseconds", ctypes.c_uint32),
        ("roundTripMaxMicroseconds", ctypes.c_uint32),
        ("newestReplyAgeMilliseconds", ctypes.c_uint32),
        ("linkTimeouts", ctypes.c_uint32),
        ("reconnections", ctypes.c_uint32),
        ("exchangeRunning", ctypes.c_uint32),
        ("exchangePeriodMicroseconds", ctypes.c_uint32),
        ("exchangeCyclesRun", ctypes.c_uint32),
        ("exchangeDeadlinesMissed", ctypes.c_uint32),
        ("exchangeLatenessWorstMicroseconds", ctypes.c_uint32),
        ("exchangeLatenessP99Microseconds", ctypes.c_uint32),
        ("exchangeRealtimeGranted", ctypes.c_uint32),
        ("eventsDropped", ctypes.c_uint32),
        ("exchangeLatenessMedianMicroseconds", ctypes.c_uint32),
    ]


_p_link_statistics = ctypes.POINTER(LinkStatisticsStruct)


class ErrorStruct(ctypes.Structure):
    """TRELKError of the header: a thread's last failed call on a context."""

    _fields_ = [
        ("size", ctypes.c_uint32),
        ("result", ctypes.c_int32),
        ("controllerCode", ctypes.c_uint32),
        ("hasControllerCode", ctypes.c_uint8),
        ("reserved", ctypes.c_uint8 * 3),
        ("axis", ctypes.c_int32),
        ("port", ctypes.c_int32),
        ("failures", ctypes.c_uint32),
        ("operation", ctypes.c_char * 64),
        ("text", ctypes.c_char * 1024),
    ]


class EventStruct(ctypes.Structure):
    """TRELKEvent of the header; text is valid during the callback only."""

    _fields_ = [
        ("size", ctypes.c_uint32),
        ("kind", ctypes.c_uint32),
        ("result", ctypes.c_int32),
        ("axis", ctypes.c_int32),
        ("sequenceId", ctypes.c_int32),
        ("cause", ctypes.c_uint32),
        ("number", ctypes.c_uint32),
        ("reserved", ctypes.c_uint32),
        ("timeMicroseconds", ctypes.c_uint64),
        ("text", ctypes.c_char_p),
    ]


# The callback's calling convention is the exports': __stdcall on 32-bit Windows.
_callback_factory = ctypes.WINFUNCTYPE if sys.platform == "win32" else ctypes.CFUNCTYPE
EVENT_CALLBACK = _callback_factory(None, ctypes.POINTER(EventStruct), ctypes.c_void_p)

# Every export: (name, argument types). Each returns a result code (int32_t).
PROTOTYPES = (
    # Library
    ("zelAPIInitialize", ()),
    ("zelAPIDispose", ()),
    ("zelAPIGetVersion", (_buffer,)),
    ("zelAPIOpenConsole", ()),
    ("zelAPIGetConsoleQuitEvent", (_p_i32,)),
    ("zelAPIGetLastNotification", (_buffer, _p_i32)),
    # Configuration
    ("zelAPILoadXMLConfig", (_text,)),
    ("zelAPILoadXMLConfigUTF8", (_text,)),
    ("zelAPIDownloadConfig", ()),
    # Connection
    ("zelAPIConnect", (_text, _i32, _i32)),
    ("zelAPIDisconnect", ()),
    # Commands
    ("zelCmdArm", (_i32,)),
    ("zelCmdDisarm", ()),
    ("zelCmdDataExchange", ()),
    ("zelCmdExecuteMove", (_u32, _f64, _f64, _f64, _i32, _i32)),
    ("zelCmdCancelMove", (_u32, _i32)),
    ("zelCmdExecuteHoming", (_u32, _f64, _f64, _f64, _i32)),
    ("zelCmdSetDACOutput", (_i32, _f64)),
    ("zelCmdSetDigitalOutput", (_u32, _u32, _i32)),
    ("zelCmdClearAxisPosition", (_i32,)),
    ("zelCmdClearEncoderCounts", (_i32,)),
    # Status (from the last zelCmdDataExchange)
    ("zelStatusIsOnline", (_p_u8,)),
    ("zelStatusIsArmed", (_p_u8,)),
    ("zelStatusGetSerial", (_buffer,)),
    ("zelStatusGetFollowError", (_u32, _p_f64)),
    ("zelStatusGetFollowErrorBits", (_p_i32,)),
    ("zelStatusIsHomeFound", (_u32, _p_u8)),
    ("zelStatusIsMoving", (_u32, _p_u8)),
    ("zelStatusGetAxisPosition", (_u32, _p_f64)),
    ("zelStatusIsMotionDone", (_i32, _i32, _p_u8)),
    ("zelStatusGetMotionSequenceID", (_u32, _p_i32)),
    ("zelStatusGetEncoderCounts", (_u32, _p_i32)),
    ("zelStatusGetDigitalInput", (_u32, _u32, _p_u8)),
    ("zelStatusGetDigitalOutput", (_u32, _u32, _p_u8)),
    # Link statistics
    ("zelStatusGetLinkStatistics", (_p_link_statistics,)),
)

# A context of the library (TRELKContext*): a handle, never dereferenced here.
_context = ctypes.c_void_p
# The functions that make and end contexts, then the twin of every export above,
# which takes a context first and otherwise the same arguments.
# The functions of contexts alone (no plain twin): making and ending contexts, the
# default context's handle, the typed last error, events and the library's own exchange.
CONTEXT_FUNCTIONS = (
    "zelxAPIContextCreate", "zelxAPIContextDestroy", "zelxAPIDefaultContext", "zelxAPIGetLastError",
    "zelxAPISetEventCallback", "zelxAPIStartExchange", "zelxAPIStopExchange",
)
PROTOTYPES += (
    ("zelxAPIContextCreate", (ctypes.POINTER(_context),)),
    ("zelxAPIContextDestroy", (_context,)),
    ("zelxAPIDefaultContext", (ctypes.POINTER(_context),)),
    ("zelxAPIGetLastError", (_context, ctypes.POINTER(ErrorStruct))),
    ("zelxAPISetEventCallback", (_context, EVENT_CALLBACK, ctypes.c_void_p, _u32)),
    ("zelxAPIStartExchange", (_context, _u32, _u32)),
    ("zelxAPIStopExchange", (_context,)),
    ("zelxAPIConnectTo", (_context, _text, _text, _i32, _i32, _u32)),
) + tuple(("zelx" + name[len("zel"):], (_context,) + arguments) for name, arguments in PROTOTYPES)

# The exports that exist only with a context first (none on the default context).
CONTEXT_ONLY = ("zelxAPIConnectTo",)

# zelxAPIConnectTo's flag: take a controller that another program of this host holds.
TRELK_CONNECT_TAKE_OVER = 0x1

RESULT_TYPE = _i32

EXCHANGE_PATH = "exchange"
COMMAND_PATH = "command"
NO_PATH = None  # callable from any thread at any time


def path_of(name):
    """The library's path an export belongs to: EXCHANGE_PATH, COMMAND_PATH or NO_PATH.
    A zelx... twin is on the path of its export, within its context."""
    if name in CONTEXT_FUNCTIONS:
        return NO_PATH
    if name.startswith("zelx"):
        name = "zel" + name[len("zelx"):]
    if name in ("zelCmdDataExchange", "zelCmdSetDigitalOutput") or name.startswith("zelStatus"):
        return EXCHANGE_PATH
    if name in ("zelAPIGetVersion", "zelAPIOpenConsole", "zelAPIGetConsoleQuitEvent", "zelAPIGetLastNotification"):
        return NO_PATH
    return COMMAND_PATH


# Event kinds (TRELK_EVENT_... of the header), each a bit, by the names the binding gives them.
EVENT_KINDS = {
    "notification": 0x01,
    "link_up": 0x02,
    "link_down": 0x04,
    "armed": 0x08,
    "disarmed": 0x10,
    "move_finished": 0x20,
    "status": 0x40,
}
EVENT_NAMES = {bit: name for name, bit in EVENT_KINDS.items()}
# TRELK_CAUSE_... of the header.
CAUSES = {
    0: None, 1: "host", 2: "estop", 3: "following_error", 4: "watchdog", 5: "limit_switch", 6: "other",
    7: "link_timeout", 8: "firmware_refused", 9: "session_mismatch", 10: "disconnect", 11: "done", 12: "cut_short",
}
EXCHANGE_REALTIME = 0x1
EXCHANGE_RECONNECT = 0x2


class LibraryNotFound(OSError):
    """No candidate could be loaded; the message lists what was tried."""


def library_file_names(platform=None):
    """The names the library is installed under on this platform, preferred first."""
    platform = platform or sys.platform
    if platform.startswith("win"):
        return ("TRELKMotionControlAPI.dll",)
    if platform == "darwin":
        return ("libTRELKMotionControlAPI.1.dylib", "libTRELKMotionControlAPI.dylib")
    # The SONAME first: programs load by it; the bare .so exists only with the development files.
    return ("libTRELKMotionControlAPI.so.1", "libTRELKMotionControlAPI.so")


def candidate_paths(explicit=None, environment=None, package_directory=None, platform=None):
    """Where to look, in order: the explicit path, $TRELK_LIBRARY, beside the
    package, then the system loader's own search (bare file names)."""
    environment = os.environ if environment is None else environment
    package_directory = Path(__file__).resolve().parent if package_directory is None else Path(package_directory)
    names = library_file_names(platform)
    if explicit:
        return [("explicit path", str(explicit))]
    if environment.get(ENVIRONMENT_VARIABLE):
        return [(ENVIRONMENT_VARIABLE, environment[ENVIRONMENT_VARIABLE])]
    beside = [("beside the package", str(package_directory / name)) for name in names]
    return beside + [("system loader", name) for name in names]


def _loader(platform=None):
    platform = platform or sys.platform
    # 32-bit Windows exports are __stdcall; everywhere else the C convention.
    if platform.startswith("win") and ctypes.sizeof(ctypes.c_void_p) == 4:
        return ctypes.WinDLL
    return ctypes.CDLL


def bind(handle):
    """Declares the exact argument and result types of every export on a loaded library."""
    for name, arguments in PROTOTYPES:
        try:
            function = getattr(handle, name)
        except AttributeError:
            raise LibraryNotFound(f"{handle._name} has no export {name}: not this library, or an older one") from None
        function.argtypes = list(arguments)
        function.restype = RESULT_TYPE
    return handle


def load_library(path=None, environment=None, package_directory=None):
    """Loads the library and binds its exports.

    An explicit path or $TRELK_LIBRARY names the one file to load (a failure is
    reported, not passed over); otherwise the file beside this package is
    tried, then the system loader's search."""
    loader = _loader()
    tried = []
    for source, candidate in candidate_paths(path, environment, package_directory):
        beside = source == "beside the package"
        if beside and not Path(candidate).exists():
            tried.append(f"{candidate} ({source}): not there")
            continue
        try:
            return bind(loader(candidate))
        except OSError as error:
            tried.append(f"{candidate} ({source}): {error}")
    raise LibraryNotFound("cannot load the TRELK Motion Control API library; tried:\n  " + "\n  ".join(tried))
