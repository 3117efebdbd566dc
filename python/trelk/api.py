"""The exports as Python calls: out-values returned, failures raised.

The binding keeps to the library's two paths. A command (and its reading of
the notifications it posted) holds the command lock; the data exchange and its
notifications hold the exchange lock; the status queries hold neither (the
library serialises them and they post nothing). So the exchange never waits
behind a command that waits for the controller's answer, and a command waits
for the exchange only for the moment of one exchange, before it reads its
notifications: by then the exchange has taken its own out of the library."""

import ctypes
import os
import threading
import time
from collections import deque

from . import library as _library
from .errors import ResultCode, error_for
from .status import (AXIS_COUNT, AXIS_NAMES, ENCODER_CHANNELS, INPUT_BITS, OUTPUT_BITS, PORTS, AxisStatus,
                     LinkStatistics, Status)

NOTIFICATIONS_KEPT = 200
# A status read that an exchange overtook is read again this often before it
# holds the exchange back for one read.
STATUS_READ_TRIES = 5


def reason(posted):
    """Of the notifications one call posted, the one that says why it failed: the
    first error ("ERROR: Connection has timed out." before "TRELK is offline")."""
    return next((text for text in posted if text.startswith("ERROR:")), posted[0] if posted else None)


class Api:
    """One loaded library. raw is the ctypes library with every export typed.

    The calls work on the library's default context, or on a context of this
    Api's own after open_context() (each export through its zelx... twin) until
    close_context()."""

    def __init__(self, library=None):
        self.raw = library if isinstance(library, ctypes.CDLL) else _library.load_library(library)
        self._command_lock = threading.RLock()
        self._exchange_lock = threading.RLock()
        self._ring_lock = threading.Lock()  # the library's notifications are read one caller at a time
        self.context = None  # the handle of this Api's own context; None: the default context
        self.connection_lock = threading.Lock()  # held by the one Controller connected through this Api
        self._notifications = deque(maxlen=NOTIFICATIONS_KEPT)
        self._command_running = False
        self._handed_to_command = []  # a running command's words the exchange read out of the library
        self._exchange_generation = 0  # odd while an exchange runs
        self._link_cause = None
        self.last_posted = []  # what the last command-path call posted, oldest first

    def open_context(self):
        """Makes a context of the library for this Api's calls (its state as after zelAPIInitialize)."""
        with self._command_lock, self._exchange_lock:
            handle = ctypes.c_void_p()
            result = self.raw.zelxAPIContextCreate(ctypes.byref(handle))
            if result != ResultCode.RESULT_OK:
                raise error_for(result, "zelxAPIContextCreate", None)
            self.context = handle

    def close_context(self):
        """Ends this Api's context (disposed of as by zelAPIDispose); the calls go to the default context again."""
        with self._command_lock, self._exchange_lock:
            if self.context is not None:
                with self._ring_lock:
                    self._notifications.extend(self._read_ring())  # its last words stay readable here
                self.raw.zelxAPIContextDestroy(self.context)
                self.context = None

    def _context_handle(self):
        """This Api's context, or the default context's handle."""
        if self.context is not None:
            return self.context
        handle = ctypes.c_void_p()
        result = self.raw.zelxAPIDefaultContext(ctypes.byref(handle))
        if result != ResultCode.RESULT_OK:
            raise error_for(result, "zelxAPIDefaultContext", None)
        return handle

    def _function(self, name):
        """The export of that name on this Api's context: itself, or its zelx... twin with the context first."""
        function = getattr(self.raw, name)
        if name in _library.CONTEXT_ONLY:
            context = self._context_handle()
            return lambda *arguments: function(context, *arguments)
        if self.context is None:
            return function
        twin = getattr(self.raw, "zelx" + name[len("zel"):])
        context = self.context
        return lambda *arguments: twin(context, *arguments)

    @property
    def command_lock(self):
        """Held by every call of the command path; hold it to make several commands one step."""
        return self._command_lock

    @property
    def exchange_lock(self):
        """Held by the data exchange while it runs and reads what it posted."""
        return self._exchange_lock

    @property
    def link_cause(self):
        """What dropped the link ("ERROR: Connection has timed out."), until the next connection; or None."""
        return self._link_cause

    # ---- calling ----------------------------------------------------------

    def call(self, name, *arguments, check=True):
        """Calls an export; returns its result code. With check, a code other
        than RESULT_OK raises the TrelkError of its class, carrying the newest
        notification the call posted (and an OfflineError what dropped the link)."""
        result, posted = self._call(name, arguments)
        if check and result != ResultCode.RESULT_OK:
            raise self.error(result, name, posted[-1] if posted else None)
        return result

    def error(self, result, call, notification, message=None):
        """The TrelkError of the result's class; an OfflineError carries the link's cause."""
        cause = self._link_cause if result == ResultCode.RESULT_OFFLINE else None
        return error_for(result, call, notification, message, cause=cause)

    def _call(self, name, arguments):
        function = self._function(name)
        path = _library.path_of(name)
        if path == _library.COMMAND_PATH:
            return self._call_command(name, function, arguments)
        if name == "zelCmdDataExchange":
            return self._call_exchange(function)
        # The rest of the exchange path and the calls of neither path post nothing.
        return function(*arguments), []

    def _call_command(self, name, function, arguments):
        with self._command_lock:
            with self._ring_lock:
                self._command_running = True
            result = None
            try:
                result = function(*arguments)
            finally:
                # An exchange under way ends first and takes its own words out.
                with self._exchange_lock, self._ring_lock:
                    posted = self._handed_to_command + self._read_ring()
                    self._handed_to_command = []
                    self._command_running = False
                    self._notifications.extend(posted)
                    self.last_posted = posted
            if result == ResultCode.RESULT_OK and name in ("zelAPIConnect", "zelxAPIConnectTo", "zelAPIInitialize"):
                self._link_cause = None
            return result, posted

    def _call_exchange(self, function):
        with self._exchange_lock:
            self._exchange_generation += 1
            try:
                result = function()
                posted = []
                if result != ResultCode.RESULT_OK:
                    posted = self._take_exchange_words()
                    online = ctypes.c_uint8(0)
                    self._function("zelStatusIsOnline")(ctypes.byref(online))
                    if posted and not online.value and self._link_cause is None:
                        self._link_cause = reason(posted)
                return result, posted
            finally:
                self._exchange_generation += 1

    def _take_exchange_words(self):
        """The failed exchange's notifications, oldest first; the words of a
        command that ended at the same moment go to that command."""
        with self._ring_lock:
            read = self._read_ring()
            if self._command_running:
                mine = [text for text in read if _library.is_exchange_text(text)]
                self._handed_to_command.extend(text for text in read if not _library.is_exchange_text(text))
            else:
                mine = read
            self._notifications.extend(mine)
            return mine

    def _read_ring(self):
        """Takes every unread notification out of the library (it hands them out
        newest first); returns them oldest first."""
        buffer = ctypes.create_string_buffer(_library.NOTIFICATION_BUFFER)
        length = ctypes.c_int32(0)
        batch = []
        while True:
            self._function("zelAPIGetLastNotification")(buffer, ctypes.byref(length))
            if length.value <= 0:
                break
            batch.append(buffer.raw[: length.value].decode(_library.TEXT_ENCODING, "replace").rstrip("\n"))
        batch.reverse()
        return batch

    def notifications(self):
        """Every notification seen so far (the last NOTIFICATIONS_KEPT), oldest first."""
        with self._ring_lock:
            return list(self._notifications)

    def newest_notification(self):
        with self._ring_lock:
            return self._notifications[-1] if self._notifications else None

    # ---- library, configuration, connection ------------------------------

    def version(self):
        text = ctypes.create_string_buffer(_library.VERSION_BUFFER)
        self.call("zelAPIGetVersion", text)
        return text.value.decode()

    def initialize(self):
        self.call("zelAPIInitialize")

    def load_config(self, path):
        """Loads the machine configuration at path (str, bytes or a path object). The
        name travels as the library reads it: through the UTF-8 load, as the file
        system's bytes (os.fsencode: UTF-8 on Windows, the name's own bytes on POSIX)."""
        self.call("zelAPILoadXMLConfigUTF8", os.fsencode(path))

    def download_config(self):
        self.call("zelAPIDownloadConfig")

    def connect(self, serial="", cycle_ms=10, link_timeout_ms=2000, check=True):
        return self.call("zelAPIConnect", serial.encode(), cycle_ms, link_timeout_ms, check=check)

    def connect_to(self, controllers="", serial="", cycle_ms=10, link_timeout_ms=2000, take_over=False, check=True):
        """zelxAPIConnectTo: controllers is a comma-separated list of addresses (a controller's,
        a directed broadcast) or host names; "" searches every adapter by broadcast. take_over
        connects to a controller that another program of this host holds."""
        flags = _library.TRELK_CONNECT_TAKE_OVER if take_over else 0
        return self.call("zelxAPIConnectTo", controllers.encode(), serial.encode(), cycle_ms, link_timeout_ms, flags,
                         check=check)

    def disconnect(self):
        self.call("zelAPIDisconnect")

    def dispose(self):
        self.call("zelAPIDispose")

    def exchange(self):
        """One status exchange; returns the result code without raising."""
        return self.exchange_reporting()[0]

    def exchange_reporting(self):
        """One status exchange: its result code and the notifications it posted, oldest first."""
        return self._call("zelCmdDataExchange", ())

    # ---- commands -------------------------------------------------------------

    def arm(self, parameter=7):
        self.call("zelCmdArm", parameter)

    def disarm(self):
        self.call("zelCmdDisarm")

    def move(self, axis, position, speed, acceleration, move_type, sequence_id):
        self.call("zelCmdExecuteMove", axis, position, speed, acceleration, move_type, sequence_id)

    def cancel(self, axis, alternative=False):
        self.call("zelCmdCancelMove", axis, 1 if alternative else 0)

    def home(self, axis, position, speed, acceleration, reverse=False):
        self.call("zelCmdExecuteHoming", axis, position, speed, acceleration, 1 if reverse else 0)

    def set_dac(self, volts):
        self.call("zelCmdSetDACOutput", 0, volts)

    def set_output(self, port, bit, state):
        self.call("zelCmdSetDigitalOutput", port, bit, 1 if state else 0)

    def clear_position(self, axis):
        self.call("zelCmdClearAxisPosition", axis)

    def clear_encoder(self, channel):
        self.call("zelCmdClearEncoderCounts", channel)

    # ---- status -------------------------------------------------------------

    def _flag(self, name, *arguments):
        value = ctypes.c_uint8(0)
        self.call(name, *arguments, ctypes.byref(value))
        return value.value != 0

    def _int(self, name, *arguments):
        value = ctypes.c_int32(0)
        self.call(name, *arguments, ctypes.byref(value))
        return value.value

    def _double(self, name, *arguments):
        value = ctypes.c_double(0.0)
        self.call(name, *arguments, ctypes.byref(value))
        return value.value

    def online(self):
        return self._flag("zelStatusIsOnline")

    def armed(self):
        return self._flag("zelStatusIsArmed")

    def serial(self):
        text = ctypes.create_string_buffer(_library.SERIAL_BUFFER)
        self.call("zelStatusGetSerial", text)
        return text.value.decode()

    def position(self, axis):
        return self._double("zelStatusGetAxisPosition", axis)

    def follow_error(self, axis):
        return self._double("zelStatusGetFollowError", axis)

    def follow_error_bits(self):
        return self._int("zelStatusGetFollowErrorBits")

    def home_found(self, axis):
        return self._flag("zelStatusIsHomeFound", axis)

    def moving(self, axis):
        return self._flag("zelStatusIsMoving", axis)

    def motion_done(self, axis, sequence_id):
        """axis -1: no axis in motion; else the axis is idle and its last motion carried sequence_id."""
        return self._flag("zelStatusIsMotionDone", axis, sequence_id)

    def sequence_id(self, axis):
        return self._int("zelStatusGetMotionSequenceID", axis)

    def in_motion(self, axis):
        # Done for the id the axis reports itself means exactly: its motion bit is clear.
        return not self.motion_done(axis, self.sequence_id(axis))

    def encoder(self, channel):
        return self._int("zelStatusGetEncoderCounts", channel)

    def input(self, port, bit):
        return self._flag("zelStatusGetDigitalInput", port, bit)

    def output(self, port, bit):
        return self._flag("zelStatusGetDigitalOutput", port, bit)

    def link_statistics(self):
        """The link's counters as a LinkStatistics; also offline (the last connection's)."""
        raw = _library.LinkStatisticsStruct()
        raw.size = ctypes.sizeof(raw)
        self.call("zelStatusGetLinkStatistics", ctypes.byref(raw))
        return LinkStatistics.from_struct(raw)

    def status(self):
        """Every field of the committed status, all from one status reply: read
        again when an exchange committed a newer reply halfway through."""
        for _ in range(STATUS_READ_TRIES):
            generation = self._exchange_generation
            if generation % 2 == 0:
                status = self._read_status()
                if self._exchange_generation == generation:
                    return status
            time.sleep(0)
        with self._exchange_lock:
            return self._read_status()

    def _read_status(self):
        axes = tuple(
            AxisStatus(
                name=AXIS_NAMES[axis],
                position=self.position(axis),
                in_motion=self.in_motion(axis),
                moving=self.moving(axis),
                sequence_id=self.sequence_id(axis),
                home_found=self.home_found(axis),
                follow_error=self.follow_error(axis),
            )
            for axis in range(AXIS_COUNT)
        )
        inputs = {port: sum(self.input(port, bit) << bit for bit in range(INPUT_BITS)) for port in PORTS}
        outputs = {port: sum(self.output(port, bit) << bit for bit in range(OUTPUT_BITS)) for port in PORTS}
        return Status(
            serial=self.serial(),
            armed=self.armed(),
            follow_error_bits=self.follow_error_bits(),
            axes=axes,
            inputs=inputs,
            outputs=outputs,
            encoders=tuple(self.encoder(channel) for channel in range(ENCODER_CHANNELS)),
        )
