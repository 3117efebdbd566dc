"""The exports as Python calls: out-values returned, failures raised.

A failure raises the TrelkError of its result code with the library's typed
error of the call (zelxAPIGetLastError, read on the calling thread right after
it): the result, the export, the controller's own code, the axis or port and
the notification the call posted; no notification text is parsed. The library
keeps its two paths itself (a command waiting for its answer never holds the
exchange up), so the binding adds no locks around the calls.

Events (attach_events) come from the library's event thread; the ctypes
callback only copies each into a queue, and a Python thread of the binding
hands them on, so no Python code runs on a thread of the library."""

import collections
import ctypes
import os
import queue
import threading
import time
from collections import deque

from . import library as _library
from .errors import ResultCode, error_for
from .status import (AXIS_COUNT, AXIS_NAMES, ENCODER_CHANNELS, INPUT_BITS, OUTPUT_BITS, PORTS, AxisStatus,
                     LinkStatistics, Status)

NOTIFICATIONS_KEPT = 200
# A status read that an exchange overtook is read again this often before it is taken as it is.
STATUS_READ_TRIES = 5
# How long an OfflineError waits for the event that says why the link dropped, which
# the library queued before the failed call returned [s].
LINK_CAUSE_WAIT = 2.0


def reason(posted):
    """Of the notifications one call posted, the one that says why it failed: the
    first error ("ERROR: Connection has timed out." before "TRELK is offline")."""
    return next((text for text in posted if text.startswith("ERROR:")), posted[0] if posted else None)


# One event of the library: kind by its name ("link_down", see library.EVENT_KINDS),
# cause by its name ("following_error", see library.CAUSES) or None, axis None when
# the event names none, time_us the library's monotonic clock.
Event = collections.namedtuple("Event", "kind result axis sequence_id cause number time_us text")


class Api:
    """One loaded library. raw is the ctypes library with every export typed.

    The calls work on the library's default context, or on a context of this
    Api's own after open_context() (each export through its zelx... twin) until
    close_context()."""

    def __init__(self, library=None):
        self.raw = library if isinstance(library, ctypes.CDLL) else _library.load_library(library)
        self._command_lock = threading.RLock()
        self._ring_lock = threading.Lock()  # the library's notifications are read one caller at a time
        self.context = None  # the handle of this Api's own context; None: the default context
        default = ctypes.c_void_p()
        self.raw.zelxAPIDefaultContext(ctypes.byref(default))
        self._default_context = default
        self.connection_lock = threading.Lock()  # held by the one Controller connected through this Api
        self._notifications = deque(maxlen=NOTIFICATIONS_KEPT)
        self._link_cause = None
        self._link_changed = threading.Condition()
        self._link_up = False  # a link-up event came and no link-down since
        self._events = None  # while attached: (ctypes callback, queue, thread, handler)
        self.last_posted = []  # what the last command-path call posted, oldest first

    def open_context(self):
        """Makes a context of the library for this Api's calls (its state as after zelAPIInitialize)."""
        with self._command_lock:
            handle = ctypes.c_void_p()
            result = self.raw.zelxAPIContextCreate(ctypes.byref(handle))
            if result != ResultCode.RESULT_OK:
                raise error_for(result, "zelxAPIContextCreate", None)
            self.context = handle

    def close_context(self):
        """Ends this Api's context (disposed of as by zelAPIDispose); the calls go to the default context again."""
        with self._command_lock:
            if self.context is not None:
                self.detach_events()
                with self._ring_lock:
                    self._notifications.extend(self._read_ring())  # its last words stay readable here
                self.raw.zelxAPIContextDestroy(self.context)
                self.context = None

    @property
    def handle(self):
        """The context the calls go to, as a handle (the default context's too)."""
        return self.context if self.context is not None else self._default_context

    def _context_handle(self):
        """This Api's context, or the default context's handle."""
        return self.handle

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
    def link_cause(self):
        """What dropped the link ("ERROR: Connection has timed out."), until the next connection; or None."""
        return self._link_cause

    # ---- calling ----------------------------------------------------------

    def call(self, name, *arguments, check=True):
        """Calls an export; returns its result code. With check, a code other
        than RESULT_OK raises the TrelkError of its class with the call's typed
        error (and an OfflineError with what dropped the link)."""
        function = self._function(name)
        if _library.path_of(name) == _library.COMMAND_PATH:
            with self._command_lock:
                result = function(*arguments)
                failure = self.last_error() if result != ResultCode.RESULT_OK else None
                self.last_posted = self._take_ring()
            if result == ResultCode.RESULT_OK and name in ("zelAPIConnect", "zelxAPIConnectTo", "zelAPIInitialize"):
                self._link_cause = None
        else:
            result = function(*arguments)
            failure = self.last_error() if result != ResultCode.RESULT_OK else None
            if result != ResultCode.RESULT_OK:
                self._take_ring()
        if check and result != ResultCode.RESULT_OK:
            raise self._error_from(result, name, failure)
        return result

    def last_error(self):
        """The calling thread's last failed call on this Api's context, as the library's TRELKError."""
        error = _library.ErrorStruct()
        error.size = ctypes.sizeof(error)
        self.raw.zelxAPIGetLastError(self.handle, ctypes.byref(error))
        return error

    def _error_from(self, result, name, failure, message=None):
        text = failure.text.decode("utf-8", "replace").rstrip("\n") if failure is not None else ""
        typed = {}
        if failure is not None:
            typed = dict(controller_code=failure.controllerCode if failure.hasControllerCode else None,
                         operation=failure.operation.decode() or None,
                         axis=failure.axis if failure.axis >= 0 else None,
                         port=failure.port if failure.port >= 0 else None)
        return self.error(result, name, text or None, message, **typed)

    def error(self, result, call, notification, message=None, **typed):
        """The TrelkError of the result's class; an OfflineError carries the link's cause."""
        cause = self._cause_of_loss() if result == ResultCode.RESULT_OFFLINE else None
        return error_for(result, call, notification, message, cause=cause, **typed)

    def _cause_of_loss(self):
        # A link seen up that the call found down: its link-down event is already on its way.
        events = self._events
        with self._link_changed:
            # Never on the binding's event thread: it is the one that brings the event.
            if events is not None and self._link_up and threading.current_thread() is not events[2]:
                self._link_changed.wait_for(lambda: not self._link_up, LINK_CAUSE_WAIT)
            return self._link_cause

    def _take_ring(self):
        """The notifications the library kept, into the history, and returned (events
        bring them while attached: then nothing is read here)."""
        if self._events is not None:
            return []
        with self._ring_lock:
            posted = self._read_ring()
            self._notifications.extend(posted)
            return posted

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

    # ---- events ---------------------------------------------------------------

    def attach_events(self, handler, kinds=("notification", "link_up", "link_down", "armed", "disarmed",
                                            "move_finished", "status")):
        """Registers for the library's events of these kinds; handler(Event) runs on
        a Python thread of the binding, one event after another. While attached the
        notification history comes from the events (none is lost to the library's
        ring of ten). Replaces an earlier handler."""
        self.detach_events()
        mask = 0
        for kind in set(kinds) | {"notification", "link_up", "link_down"}:
            mask |= _library.EVENT_KINDS[kind]
        pending = queue.SimpleQueue()

        def take(event, _user):
            # On the library's event thread: a copy into the queue, nothing more.
            e = event.contents
            pending.put(Event(_library.EVENT_NAMES.get(e.kind, e.kind), e.result, e.axis if e.axis >= 0 else None,
                              e.sequenceId, _library.CAUSES.get(e.cause, e.cause), e.number, e.timeMicroseconds,
                              (e.text or b"").decode("utf-8", "replace").rstrip("\n")))

        callback = _library.EVENT_CALLBACK(take)
        wanted = set(kinds)
        thread = threading.Thread(target=self._hand_on, args=(pending, handler, wanted), name="trelk-events",
                                  daemon=True)
        with self._ring_lock:
            self._notifications.extend(self._read_ring())
        self._events = (callback, pending, thread)
        with self._link_changed:
            self._link_up = self.online()  # a link already up brings no link-up event now
        thread.start()
        result = self.raw.zelxAPISetEventCallback(self.handle, callback, None, mask)
        if result != ResultCode.RESULT_OK:
            self.detach_events()
            raise error_for(result, "zelxAPISetEventCallback", None)

    def detach_events(self):
        """Unregisters; returns once no event is handed on any more."""
        if self._events is None:
            return
        callback, pending, thread = self._events
        self.raw.zelxAPISetEventCallback(self.handle, _library.EVENT_CALLBACK(), None, 0)
        pending.put(None)
        if thread is not threading.current_thread():
            thread.join()
        self._events = None
        with self._link_changed:
            self._link_up = False
            self._link_changed.notify_all()

    def _hand_on(self, pending, handler, wanted):
        while True:
            event = pending.get()
            if event is None:
                return
            if event.kind == "notification":
                with self._ring_lock:
                    self._notifications.append(event.text)
            elif event.kind in ("link_up", "link_down"):
                with self._link_changed:
                    self._link_up = event.kind == "link_up"
                    if event.kind == "link_down" and event.cause != "disconnect":
                        self._link_cause = event.text or None
                    self._link_changed.notify_all()
            if event.kind in wanted:
                handler(event)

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
        """One status exchange of the caller's own; returns the result code without raising."""
        return self.call("zelCmdDataExchange", check=False)

    def start_exchange(self, period_us, realtime=False, reconnect=False):
        """The library's own exchange thread every period_us microseconds; with reconnect it
        connects again by itself after a cable pull or a power cycle."""
        flags = (_library.EXCHANGE_REALTIME if realtime else 0) | (_library.EXCHANGE_RECONNECT if reconnect else 0)
        result = self.raw.zelxAPIStartExchange(self.handle, int(period_us), flags)
        if result != ResultCode.RESULT_OK:
            raise self._error_from(result, "zelxAPIStartExchange", self.last_error())

    def stop_exchange(self):
        self.raw.zelxAPIStopExchange(self.handle)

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
        again when a newer reply was committed halfway through."""
        status = None
        for _ in range(STATUS_READ_TRIES):
            before = self._replies_committed()
            status = self._read_status()
            if self._replies_committed() == before:
                return status
            time.sleep(0)
        return status

    def _replies_committed(self):
        raw = _library.LinkStatisticsStruct()
        raw.size = ctypes.sizeof(raw)
        self._function("zelStatusGetLinkStatistics")(ctypes.byref(raw))
        return raw.repliesCommitted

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
