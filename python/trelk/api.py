"""The exports as Python calls: out-values returned, failures raised.

Every call goes through one lock of this module's Api object together with
the reading of the notifications it posted, so that an exception carries the
words of its own failure even while another thread exchanges the status."""

import ctypes
import threading
from collections import deque

from . import library as _library
from .errors import ResultCode, error_for
from .status import (AXIS_COUNT, AXIS_NAMES, ENCODER_CHANNELS, INPUT_BITS, OUTPUT_BITS, PORTS, AxisStatus,
                     LinkStatistics, Status)

NOTIFICATIONS_KEPT = 200


class Api:
    """One loaded library. raw is the ctypes library with every export typed.

    The calls work on the library's default context, or on a context of this
    Api's own after open_context() (each export through its zelx... twin) until
    close_context()."""

    def __init__(self, library=None):
        self.raw = library if isinstance(library, ctypes.CDLL) else _library.load_library(library)
        self._lock = threading.RLock()
        self._notifications = deque(maxlen=NOTIFICATIONS_KEPT)
        self.context = None  # the handle of this Api's own context; None: the default context
        self.connection_lock = threading.Lock()  # held by the one Controller connected through this Api

    def open_context(self):
        """Makes a context of the library for this Api's calls (its state as after zelAPIInitialize)."""
        with self._lock:
            handle = ctypes.c_void_p()
            result = self.raw.zelxAPIContextCreate(ctypes.byref(handle))
            if result != ResultCode.RESULT_OK:
                raise error_for(result, "zelxAPIContextCreate", None)
            self.context = handle

    def close_context(self):
        """Ends this Api's context (disposed of as by zelAPIDispose); the calls go to the default context again."""
        with self._lock:
            if self.context is not None:
                self._drain()  # what the context posted last stays readable here
                self.raw.zelxAPIContextDestroy(self.context)
                self.context = None

    def _raw_call(self, name, *arguments):
        if self.context is None:
            return getattr(self.raw, name)(*arguments)
        return getattr(self.raw, "zelx" + name[len("zel"):])(self.context, *arguments)

    @property
    def lock(self):
        """Held by every call; hold it to make several calls one step."""
        return self._lock

    # ---- calling ----------------------------------------------------------

    def call(self, name, *arguments, check=True):
        """Calls an export; returns its result code. With check, a code other
        than RESULT_OK raises the TrelkError of its class, carrying the newest
        notification the call posted."""
        with self._lock:
            result = self._raw_call(name, *arguments)
            posted = self._drain()
        if check and result != ResultCode.RESULT_OK:
            raise error_for(result, name, posted[-1] if posted else None)
        return result

    def _drain(self):
        """Takes in every unread notification (the library hands them out newest
        first); returns them oldest first."""
        buffer = ctypes.create_string_buffer(_library.NOTIFICATION_BUFFER)
        length = ctypes.c_int32(0)
        batch = []
        while True:
            self._raw_call("zelAPIGetLastNotification", buffer, ctypes.byref(length))
            if length.value <= 0:
                break
            batch.append(buffer.raw[: length.value].decode("utf-8", "replace").rstrip("\n"))
        batch.reverse()
        self._notifications.extend(batch)
        return batch

    def notifications(self):
        """Every notification seen so far (the last NOTIFICATIONS_KEPT), oldest first."""
        with self._lock:
            self._drain()
            return list(self._notifications)

    def newest_notification(self):
        with self._lock:
            self._drain()
            return self._notifications[-1] if self._notifications else None

    # ---- library, configuration, connection ------------------------------

    def version(self):
        text = ctypes.create_string_buffer(_library.VERSION_BUFFER)
        self.call("zelAPIGetVersion", text)
        return text.value.decode()

    def initialize(self):
        self.call("zelAPIInitialize")

    def load_config(self, path):
        self.call("zelAPILoadXMLConfig", str(path).encode())

    def download_config(self):
        self.call("zelAPIDownloadConfig")

    def connect(self, serial="", cycle_ms=10, link_timeout_ms=2000, check=True):
        return self.call("zelAPIConnect", serial.encode(), cycle_ms, link_timeout_ms, check=check)

    def disconnect(self):
        self.call("zelAPIDisconnect")

    def dispose(self):
        self.call("zelAPIDispose")

    def exchange(self):
        """One status exchange; returns the result code without raising."""
        return self.call("zelCmdDataExchange", check=False)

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
        """Every field of the committed status, read under one hold of the lock
        so that no exchange commits a newer reply halfway through."""
        with self._lock:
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
