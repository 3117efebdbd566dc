"""A connected controller with its status exchanged in the background.

    with trelk.Controller("trelkConfig.xml") as controller:
        controller.arm()
        controller.move("X", 25.0, speed=600, accel=100)

On entering the block the library is reset, the configuration loaded and the
controller connected (which downloads the configuration and disarms). While
connected, the library's own exchange thread exchanges the status every cycle
period, on absolute deadlines, beside commands from any number of threads; what
happens (link lost, a disarm, a move finished) comes as the library's events,
which controller.on(kind, function) hands on to the caller on a Python thread
of the binding. On leaving the block, also by an exception or Ctrl-C
(KeyboardInterrupt), at the interpreter's exit for a Controller never closed,
and on SIGTERM (unless the program set its own handler; the process then ends
as SIGTERM would), motion still in progress is cancelled, the drives are
disarmed and the controller is disconnected.
"""

import atexit
import os
import signal
import threading
import time
import warnings
import weakref

from . import config_check, stop_cause
from . import library as _library
from .api import Api
from .errors import (ConfigWarning, ControllerError, InvalidArgumentError, MotionLimitWarning, MoveEndedShortError,
                     NoResponseError, ResultCode, SoftLimitError, TrelkError, error_for)
from .jog import Jog
from .soft_limits import read_soft_limits
from .status import AXIS_COUNT, AXIS_NAMES, axis_index
from .trace import StatusRecorder

MOVE_ABSOLUTE = 4
MOVE_RELATIVE = 2

ARM_WAIT = 1.0
OUTPUT_WAIT = 1.0
CANCEL_WAIT = 10.0
STOP_WAIT = 5.0
DISARM_EVENT_WAIT = 2.0  # [s] for the event of a disarm the status already shows
HOMING_TIMEOUT = 60.0
# The status may still show an earlier home found: before this long has passed,
# or the axis was seen in motion, a homing is not taken as done.
HOMING_SETTLE = 0.2
CONNECT_RETRY_PAUSE = 0.05
# A move is done at its target within this many counts (the library's own
# threshold for an axis that stands).
ARRIVAL_TOLERANCE_COUNTS = 4
# A move whose own time is longer than this [s] is refused up front unless a timeout
# is given: at such a speed a typo (10 for 1000 units/min) is likelier than intent.
SANE_MOVE_SECONDS = 300.0

_open_controllers = weakref.WeakSet()


# A SIGTERM (a service manager's stop, `kill PID`) has unwound the main thread.
_terminating = False


@atexit.register
def _stop_at_exit():
    """A script that ends without close() leaves no axis moving and no drive on."""
    for controller in list(_open_controllers):
        controller.close(raise_errors=False)
    if _terminating:
        _end_as_sigterm_would()


def _end_as_sigterm_would():
    """The process ends killed by SIGTERM, as its sender expects to see it."""
    signal.signal(signal.SIGTERM, signal.SIG_DFL)
    os.kill(os.getpid(), signal.SIGTERM)


def _on_sigterm(signum, frame):
    """Stops the machine as at exit: the main thread unwinds as by sys.exit (each
    Controller's block closes it, at exit the rest are closed), then the process
    ends as SIGTERM would. A second SIGTERM, or one with nothing connected, ends
    it at once."""
    global _terminating
    if _terminating or not _open_controllers:
        _end_as_sigterm_would()
    _terminating = True
    raise SystemExit(128 + signal.SIGTERM)


def _stop_on_sigterm():
    """Takes SIGTERM over when the program left it to the system's default (which
    would end the process with the machine armed and moving); a handler the
    program set is left alone. Signal handlers belong to the main thread."""
    if not hasattr(signal, "SIGTERM") or threading.current_thread() is not threading.main_thread():
        return
    if signal.getsignal(signal.SIGTERM) == signal.SIG_DFL:
        signal.signal(signal.SIGTERM, _on_sigterm)


class Controller:
    """One session with a controller. Every method raises TrelkError (of the
    class of its result code) when the library or the controller refuses, and
    NoResponseError when an awaited effect does not show in the status."""

    def __init__(self, config, serial="", cycle_ms=10, link_timeout_ms=2000, connect_timeout=5.0, library=None,
                 controllers="", take_over=False, reconnect=False):
        self.config = config
        self.serial_filter = serial
        # Where to look ("10.3.0.7,cell-2.plant"; "" for the broadcast on every network),
        # and whether to take a controller that another program of this host holds.
        self.controllers = controllers
        self.take_over = take_over
        # Whether the library's exchange thread connects again by itself after a cable pull or a
        # power cycle (the configuration downloaded again, the drives left disarmed). The drop is
        # still raised once (raise_pending, the next wait), so the program knows its move was cut.
        self.reconnect = reconnect
        self.cycle_ms = int(cycle_ms)
        self.link_timeout_ms = int(link_timeout_ms)
        self.connect_timeout = connect_timeout
        # A context of its own, so that several Controllers of a process drive several
        # controllers; an Api handed in is used as it is (its context, or the default one).
        self._own_context = not isinstance(library, Api)
        self.api = library if isinstance(library, Api) else Api(library)
        self._changed = threading.Condition()
        self._exchanges = 0  # status replies committed since the connection, as the status events count them
        self._exchanging = False  # the library's thread exchanges and the link is up
        self._handlers = {}  # event kind -> the caller's functions (on)
        self._last_disarm = None  # the newest disarm event the controller made by itself
        self._background_error = None
        self._disarm_expected = False  # set by a disarm asked for, cleared by the exchange that sees it
        self._disarms_taken = 0  # disarm events taken so far, whoever disarmed
        self._next_sequence_id = 1
        self._sequence_lock = threading.Lock()
        self._targets = [None] * AXIS_COUNT  # the last target sent per axis [units]
        self._exchange_time = None
        self._exchange_observers = []
        self._holds_connection = False
        self.soft_limits = None  # per axis, from the configuration file, once connected
        self.configuration = None  # per axis, trelkctl's check of the file (config_check), once connected

    # ---- session ----------------------------------------------------------

    def __enter__(self):
        self.connect()
        return self

    def __exit__(self, exc_type, exc, traceback):
        # After an exception the stop is best effort and the exception stands;
        # after a clean block a failure to stop the machine is raised.
        self.close(raise_errors=exc_type is None)
        return False

    def connect(self):
        """Resets the library, loads the configuration and connects, retrying the
        search until connect_timeout seconds have passed. On a Controller whose
        link dropped (cable pulled, power cycled, another host's session), it
        connects again (the configuration is downloaded again, the drives disarmed);
        on one that is online it does nothing."""
        if self._holds_connection:
            if self._exchanging and self.api.online():
                return
            self._stop_exchange()
            self.api.disconnect()
            self._open_link()
            return
        if not self.api.connection_lock.acquire(blocking=False):
            raise RuntimeError("another Controller is connected through this Api: a context holds one connection")
        self._holds_connection = True
        try:
            if self._own_context and self.api.context is None:
                self.api.open_context()
            self.api.initialize()
            self.api.load_config(self.config)
            self.soft_limits = read_soft_limits(self.config)
            self.configuration = self._check_configuration()
            self._open_link()
        except BaseException:
            self._release()
            raise
        _open_controllers.add(self)
        _stop_on_sigterm()

    def _check_configuration(self):
        """The axes as trelkctl's check of the file gives them (None without trelkctl),
        warning of its findings."""
        program = config_check.find_trelkctl(getattr(self.api.raw, "_name", None))
        if program is None:
            warnings.warn(ConfigWarning(f"the configuration file '{self.config}' was not checked: trelkctl was not "
                                        f"found (set {config_check.PROGRAM_VARIABLE} to it)"), stacklevel=4)
            return None
        try:
            check = config_check.check_configuration(self.config, program)
        except RuntimeError as error:
            warnings.warn(ConfigWarning(f"the configuration file '{self.config}' was not checked: {error}"),
                          stacklevel=4)
            return None
        text = config_check.warning_text(check)
        if text:
            warnings.warn(ConfigWarning(text), stacklevel=4)
        return check.axes if len(check.axes) == AXIS_COUNT else None

    def _warn_beyond_maximum(self, what, index, speed, accel):
        """Warns of a motion faster or harder than the axis is configured for."""
        axis = self.configuration[index] if self.configuration else None
        if axis is None:
            return
        name = AXIS_NAMES[index]
        if axis.max_velocity > 0 and speed / 60.0 > axis.max_velocity:
            warnings.warn(MotionLimitWarning(
                f"the {what} of {name} at {speed:g} units/min ({speed / 60.0:g} units/s) is beyond its MaxVelocity "
                f"{axis.max_velocity:g} units/s ({axis.max_velocity * 60.0:g} units/min); the controller does not "
                "hold a move to it"), stacklevel=3)
        if axis.max_acceleration > 0 and accel > axis.max_acceleration:
            warnings.warn(MotionLimitWarning(
                f"the {what} of {name} at {accel:g} units/s^2 is beyond its MaxAcceleration "
                f"{axis.max_acceleration:g} units/s^2; the controller does not hold a move to it"), stacklevel=3)

    def _open_link(self):
        deadline = time.monotonic() + self.connect_timeout
        try:
            while True:
                call, result = self._connect_once()
                if result == ResultCode.RESULT_OK:
                    break
                held = self._held_on_host()
                if result != ResultCode.RESULT_OFFLINE or held or time.monotonic() >= deadline:
                    which = f"controller {self.serial_filter}" if self.serial_filter else "any controller"
                    raise self.api.error(result, call, held or self.api.newest_notification(),
                                         f"connecting to {which}")
                time.sleep(CONNECT_RETRY_PAUSE)
            self._disarm_expected = False
            self._targets = [None] * AXIS_COUNT
            self._start_exchange()
            self.settle()
        except BaseException:
            self._stop_exchange()
            self.api.disconnect()
            raise

    def _connect_once(self):
        if self.controllers or self.take_over:
            return "zelxAPIConnectTo", self.api.connect_to(self.controllers, self.serial_filter, self.cycle_ms,
                                                           self.link_timeout_ms, self.take_over, check=False)
        return "zelAPIConnect", self.api.connect(self.serial_filter, self.cycle_ms, self.link_timeout_ms,
                                                 check=False)

    def _held_on_host(self):
        """The notification of a search that passed over a controller another program of this
        host holds (searching again would only pass over it again), or None."""
        return next((text for text in self.api.last_posted if "is held by another program of this host" in text),
                    None)

    def close(self, raise_errors=True):
        """Cancels motion in progress, disarms, stops the exchange and disconnects.
        Every step is tried; with raise_errors the first failure is raised
        afterwards, as is an error of the exchange that was not raised yet."""
        if not self._holds_connection:
            return
        failures = []
        try:
            if self.api.online():
                self._stop_motion(failures)
                self._disarm_for_close(failures)
        finally:
            self._stop_exchange()
            self.api.disconnect()
            self._release()
            _open_controllers.discard(self)
        pending, self._background_error = self._background_error, None
        if raise_errors and (failures or pending):
            raise failures[0] if failures else pending

    def _release(self):
        if self._holds_connection:
            self._holds_connection = False
            if self._own_context:
                self.api.close_context()
            self.api.connection_lock.release()

    def _stop_motion(self, failures):
        try:
            if not self.api.armed():
                return
            cancelled = False
            for axis in range(AXIS_COUNT):
                if self.api.in_motion(axis):
                    self.api.cancel(axis)
                    cancelled = True
            # The axes decelerate under control before the drives go off.
            if cancelled and not self._wait(lambda: not self.api.online() or self.api.motion_done(-1, 0), STOP_WAIT):
                failures.append(NoResponseError(ResultCode.RESULT_NO_RESPONSE, "cancel", None,
                                                "motion still in progress after the cancel"))
        except TrelkError as error:
            failures.append(error)

    def _disarm_for_close(self, failures):
        self._disarm_expected = True
        try:
            if not self.api.online():
                return
            # Sent whatever the last status said: the controller may have armed since.
            self.api.disarm()
            if not self._wait(lambda: not self.api.online() or not self.api.armed(), ARM_WAIT):
                failures.append(self._no_effect("zelCmdDisarm", "the status still shows the controller armed"))
        except TrelkError as error:
            failures.append(error)

    # ---- the library's exchange and its events --------------------------------

    def _start_exchange(self):
        self._background_error = None
        self._last_disarm = None
        self.api.attach_events(self._take_event)
        self.api.start_exchange(self.cycle_ms * 1000, reconnect=self.reconnect)
        with self._changed:
            self._exchanging = True
            self._changed.notify_all()

    def _stop_exchange(self):
        self.api.stop_exchange()
        self.api.detach_events()
        with self._changed:
            self._exchanging = False
            self._changed.notify_all()

    def on(self, kind, function):
        """Calls function(event) for every event of kind ("notification", "link_up",
        "link_down", "armed", "disarmed", "move_finished", "status"; see trelk.Event),
        on the binding's event thread, one event after another: a slow function
        delays later events, never the exchange. Returns function (so it serves as
        a decorator); off(kind, function) ends it."""
        if kind not in _library.EVENT_KINDS:
            raise ValueError(f"no event kind {kind!r}; the kinds: {', '.join(_library.EVENT_KINDS)}")
        with self._changed:
            self._handlers.setdefault(kind, []).append(function)
        return function

    def off(self, kind, function):
        with self._changed:
            if function in self._handlers.get(kind, []):
                self._handlers[kind].remove(function)

    def _take_event(self, event):
        """On the binding's event thread: the session's own bookkeeping, then the caller's functions."""
        with self._changed:
            if event.kind == "status":
                self._exchange_time = time.monotonic()
                # Before the events it brought are acted on: a trace keeps the row of the status
                # that shows the controller disarming itself, even when the block is left for it.
                for observer in self._exchange_observers:
                    observer(self._exchange_time)
                self._exchanges += 1
            elif event.kind == "disarmed":
                self._take_disarm(event)
            elif event.kind == "link_up" and self.reconnect and self._holds_connection:
                # The library connected again by itself: a new session, nothing armed or aimed at.
                self._exchanging = True
                self._disarm_expected = False
                self._last_disarm = None
                self._targets = [None] * AXIS_COUNT
            elif event.kind == "link_down" and event.cause != "disconnect":
                self._exchanging = False
                if self._background_error is None:
                    self._background_error = error_for(event.result, "zelCmdDataExchange", event.text or None,
                                                       _LINK_DOWN_MESSAGES.get(event.cause, "the link was lost"),
                                                       cause=event.text or None)
            self._changed.notify_all()
            handlers = list(self._handlers.get(event.kind, ()))
        for handler in handlers:
            handler(event)

    def _take_disarm(self, event):
        self._disarms_taken += 1
        if event.cause == "host" or self._disarm_expected:
            self._disarm_expected = False
            return
        self._last_disarm = event
        if self._background_error is None:
            self._background_error = error_for(ResultCode.RESULT_CONTROLLER_ERROR, "zelCmdDataExchange",
                                               event.text or None, "the controller disarmed by itself: " + disarm_reason(event))

    def observe_exchanges(self, observer):
        """Calls observer(time.monotonic() of the exchange) in the exchange thread after
        every exchange from now on, before its result is acted on; first once at once, for
        the status committed now (time of the exchange that took it in). observer must not
        raise."""
        with self._changed:
            observer(self._exchange_time if self._exchange_time is not None else time.monotonic())
            self._exchange_observers.append(observer)

    def stop_observing(self, observer):
        """After this returns, observer is not called any more."""
        with self._changed:
            self._exchange_observers.remove(observer)

    def raise_pending(self):
        """Raises, once, an error the background exchange met (a disarm the
        caller did not ask for, a lost link)."""
        error, self._background_error = self._background_error, None
        if error is not None:
            raise error

    def _wait(self, condition, timeout):
        """Waits until condition() holds after an exchange, or timeout seconds.
        The condition is evaluated outside the lock the exchange takes to count."""
        deadline = time.monotonic() + timeout
        while True:
            seen = self._exchanges
            if condition():
                return True
            remaining = deadline - time.monotonic()
            if remaining <= 0 or not self._exchanging:
                return condition()
            with self._changed:
                if self._exchanges == seen:
                    self._changed.wait(remaining)

    def wait_until(self, condition, timeout):
        """Waits, exchange by exchange, until condition() is true (returns True)
        or timeout seconds have passed (returns False). Raises what the
        background exchange met meanwhile."""
        def checked():
            self.raise_pending()
            return condition()
        return self._wait(checked, timeout)

    def settle(self, exchanges=3):
        """Returns after that many more exchanges: long enough for the status to
        show what was just sent (one to ask, one to take in, one for a late answer)."""
        with self._changed:
            target = self._exchanges + exchanges
        self.wait_until(lambda: self._exchanges >= target, exchanges * self.cycle_ms / 1000.0 + 1.0)

    # ---- commands ------------------------------------------------------------------

    def arm(self, parameter=7, timeout=ARM_WAIT):
        """Arms and waits until the status shows it."""
        self.raise_pending()
        self.api.arm(parameter)
        if not self.wait_until(self.api.armed, timeout):
            raise self._no_effect("zelCmdArm", "the arm was acknowledged but the status does not show it armed")

    def disarm(self, timeout=ARM_WAIT):
        """Disarms and waits until the status shows it."""
        self._disarm_expected = True
        self.api.disarm()
        if not self.wait_until(lambda: not self.api.armed(), timeout):
            raise self._no_effect("zelCmdDisarm", "the disarm was acknowledged but the status still shows it armed")

    def _next_id(self, axis):
        reported = self.api.sequence_id(axis)
        with self._sequence_lock:
            sequence_id = self._next_sequence_id
            self._next_sequence_id += 1
            if sequence_id == reported:
                sequence_id = self._next_sequence_id
                self._next_sequence_id += 1
        return sequence_id

    def move(self, axis, position, speed=600.0, accel=100.0, relative=False, wait=True, timeout=None):
        """Moves an axis to position [units] (a distance with relative) at speed
        [units/min] and accel [units/s^2]. Returns the move's sequence id; with
        wait, once the controller reports it done at its target. A target beyond
        the axis's soft limit (from the configuration file) raises SoftLimitError
        before anything is sent; a move reported done away from its target raises
        MoveEndedShortError (naming the soft limit where it stopped at one). A
        move that does not finish within timeout seconds (default from distance
        and speed) is cancelled and raises NoResponseError."""
        self.raise_pending()
        index = axis_index(axis)
        start = self.api.position(index)
        base = self._targets[index] if relative and self._targets[index] is not None and self.api.in_motion(index) \
            else start
        target = base + position if relative else position
        self._check_target(index, target)
        if timeout is None and not (speed > 0 and accel > 0):
            timeout = STOP_WAIT  # the controller refuses such a move (error 104)
        if timeout is None:
            own = _move_time(target - start, speed, accel, padded=False)
            if own > SANE_MOVE_SECONDS:
                raise InvalidArgumentError(
                    ResultCode.RESULT_INVALID_ARGUMENT, "zelCmdExecuteMove", None,
                    f"the move of {AXIS_NAMES[index]} over {abs(target - start):.4f} units at {speed:g} units/min "
                    f"would take {own:.0f} s; nothing was sent (give timeout= when that is meant)")
            timeout = _move_time(target - start, speed, accel)
        self._warn_beyond_maximum("move", index, speed, accel)
        switch_active_at_start = bool(stop_cause.facing_switch(
            self.api, self.configuration[index] if self.configuration else None, start, target))
        disarms_before = self._disarms_taken
        sequence_id = self._send_move(index, position, speed, accel, MOVE_RELATIVE if relative else MOVE_ABSOLUTE,
                                      target)
        if wait:
            try:
                self.wait_motion(index, sequence_id, timeout)
                self._await_disarm_event(disarms_before)
            except ControllerError as error:
                self._explain_disarm(error, index, start, target, switch_active_at_start)
                raise
            self._check_arrival(index, start, target, switch_active_at_start)
        return sequence_id

    def _await_disarm_event(self, disarms_before):
        """A move that the controller's own disarm cut short reads done too, and the status
        that shows it can be read before the disarm's event has reached the binding: waits
        (a bounded time) for that event, and raises the error it brings, so that the move
        ends as every disarm by the controller does."""
        deadline = time.monotonic() + DISARM_EVENT_WAIT
        with self._changed:
            while (self._disarms_taken == disarms_before and self.api.online() and not self.api.armed()
                   and time.monotonic() < deadline):
                self._changed.wait(deadline - time.monotonic())
        self.raise_pending()

    def _explain_disarm(self, error, index, start, target, switch_active_at_start=False):
        """Raises a MoveEndedShortError naming why the controller disarmed by itself during
        the move, when the status shows it (a following-error trip, a limit switch)."""
        if not self.api.online() or self.api.armed():
            return
        why = stop_cause.why_disarmed(self.api, self.configuration, index, start, target, switch_active_at_start)
        if not why:
            return
        position = self.api.position(index)
        raise MoveEndedShortError("zelCmdExecuteMove",
                                  f"the move of {AXIS_NAMES[index]} to {target:.4f} ended at {position:.4f}: "
                                  f"the controller disarmed by itself: {why}", position, target,
                                  notification=error.notification) from error

    def _send_move(self, index, position, speed, accel, move_type, target):
        sequence_id = self._next_id(index)
        self.api.move(index, position, speed, accel, move_type, sequence_id)
        self._targets[index] = target
        return sequence_id

    def _limits_of(self, index):
        return self.soft_limits[index] if self.soft_limits else None

    def _check_target(self, index, target):
        limits = self._limits_of(index)
        beyond = limits.beyond(target) if limits else None
        if beyond:
            name, limit = beyond
            raise SoftLimitError("zelCmdExecuteMove",
                                 f"the target {AXIS_NAMES[index]} {target:.4f} lies beyond "
                                 f"{limits.describe(name, limit)}; nothing was sent", name)

    def _check_arrival(self, index, start, target, switch_active_at_start=False):
        position = self.api.position(index)
        limits = self._limits_of(index)
        scale = abs(limits.counts_per_unit) if limits else 1.0
        if abs(position - target) * scale <= ARRIVAL_TOLERANCE_COUNTS:
            return
        disarm = self._last_disarm
        if disarm is not None and not self.api.armed():
            why, limit = "cut short by " + disarm_reason(disarm), None
        else:
            why, limit = stop_cause.why_short(self.api, self.configuration, limits, index, start, target, position,
                                              ARRIVAL_TOLERANCE_COUNTS, switch_active_at_start)
        raise MoveEndedShortError("zelCmdExecuteMove",
                                  f"the move of {AXIS_NAMES[index]} to {target:.4f} ended at {position:.4f}: {why}",
                                  position, target, limit)

    def jog(self, axis, direction, speed, accel=100.0, distance=None):
        """A context manager: runs the axis towards direction ("+" or "-") at speed
        [units/min] while the block runs, and stops it (and waits until it stands)
        when the block is left, also by an exception. It goes no further than
        distance [units], or, without one, than the soft limit on that side (a
        jog of an axis without soft limits needs a distance)."""
        return Jog(self, axis_index(axis), direction, speed, accel, distance)

    def trace(self, path, axes="XYZ"):
        """A context manager recording into path, the same CSV as trelkctl trace
        (trelk.plot draws it): first the status committed on entering the block, then
        every status the exchange takes in while the block runs, the one that shows the
        controller disarming itself included."""
        return StatusRecorder(self, path, axes)

    def wait_motion(self, axis, sequence_id, timeout):
        """Waits until the axis is idle and reports the motion's sequence id; on
        timeout cancels it and raises NoResponseError."""
        index = axis_index(axis)
        if not self.wait_until(lambda: self.api.motion_done(index, sequence_id), timeout):
            self.api.cancel(index)
            raise self._no_effect("zelCmdExecuteMove",
                                  f"the move of {AXIS_NAMES[index]} did not finish within {timeout:.1f} s; cancelled")

    def cancel(self, axis="all", alternative=False, wait=True):
        """Stops the motion of one axis or of all and waits until it stands."""
        self.raise_pending()
        axes = range(AXIS_COUNT) if axis == "all" else [axis_index(axis)]
        for index in axes:
            self.api.cancel(index, alternative)
        if wait and not self.wait_until(lambda: not any(self.api.in_motion(a) for a in axes), CANCEL_WAIT):
            raise self._no_effect("zelCmdCancelMove", "the motion did not stop")

    def home(self, axis, position=0.0, speed=600.0, accel=100.0, reverse=False, wait=True, timeout=HOMING_TIMEOUT):
        """Homes an axis; its position becomes position once home is found. With
        wait, returns when the status shows home found and the axis at rest."""
        self.raise_pending()
        index = axis_index(axis)
        found_before = self.api.home_found(index)
        self._warn_beyond_maximum("homing", index, speed, accel)
        began = time.monotonic()
        self.api.home(index, position, speed, accel, reverse)
        if not wait:
            return
        seen_motion = False

        def homed():
            nonlocal seen_motion
            in_motion = self.api.in_motion(index)
            seen_motion = seen_motion or in_motion
            current = not found_before or seen_motion or time.monotonic() - began >= HOMING_SETTLE
            return current and not in_motion and self.api.home_found(index)

        if not self.wait_until(homed, timeout):
            self.api.cancel(index)
            raise self._no_effect("zelCmdExecuteHoming",
                                  f"home of {AXIS_NAMES[index]} was not found within {timeout:.1f} s; cancelled")

    def set_output(self, port, bit, state, wait=True):
        """Requests a digital output on or off (port 0 bits 0-31, or ports 11-14
        bits 0-7); with wait, returns once the controller reports it."""
        self.raise_pending()
        self.api.set_output(port, bit, state)
        if not wait:
            return
        # Port 0 is ports 11-14 as one word; the controller reports them port by port.
        reported_port, reported_bit = (11 + bit // 8, bit % 8) if port == 0 else (port, bit)
        if not self.wait_until(lambda: self.api.output(reported_port, reported_bit) == bool(state), OUTPUT_WAIT):
            raise self._no_effect("zelCmdSetDigitalOutput",
                                  f"the controller does not report output {reported_port}.{reported_bit} "
                                  f"{'on' if state else 'off'}")

    def set_dac(self, volts):
        self.raise_pending()
        self.api.set_dac(volts)

    def clear_position(self, axis):
        self.raise_pending()
        self.api.clear_position(axis_index(axis))
        self.settle()

    def clear_encoder(self, channel):
        self.raise_pending()
        self.api.clear_encoder(channel)
        self.settle()

    # ---- status --------------------------------------------------------------------

    def status(self):
        """The whole committed status as a Status."""
        return self.api.status()

    def link_statistics(self):
        """The link's counters as a trelk.LinkStatistics."""
        return self.api.link_statistics()

    @property
    def online(self):
        return self.api.online()

    @property
    def armed(self):
        return self.api.armed()

    @property
    def serial(self):
        return self.api.serial()

    def position(self, axis):
        return self.api.position(axis_index(axis))

    def input(self, port, bit):
        return self.api.input(port, bit)

    def output(self, port, bit):
        return self.api.output(port, bit)

    @property
    def notifications(self):
        """The library's notifications seen so far, oldest first."""
        return self.api.notifications()

    def _no_effect(self, call, message):
        return NoResponseError(ResultCode.RESULT_NO_RESPONSE, call, self.api.newest_notification(), message)


_LINK_DOWN_MESSAGES = {
    "link_timeout": "the link to the controller was lost",
    "session_mismatch": "the controller answered for another session; link closed",
    "firmware_refused": "the controller refused this host's firmware version; link closed",
}


def disarm_reason(event):
    """What a disarm event of the controller's own says, in words ("a following-error trip on axis A")."""
    axis = AXIS_NAMES[event.axis] if event.axis is not None and 0 <= event.axis < AXIS_COUNT else None
    if event.cause == "following_error":
        return f"a following-error trip on axis {axis}"
    if event.cause == "estop":
        return "the E-stop"
    if event.cause == "watchdog":
        return "the controller's watchdog"
    if event.cause == "limit_switch":
        return f"a limit switch of axis {axis}"
    return "the controller itself"


def _move_time(distance, speed, accel, padded=True):
    """Time a trapezoidal move needs at most [s], padded with room for a slow link."""
    speed = speed / 60.0
    own = abs(distance) / speed + speed / accel
    return 2.0 * own + 5.0 if padded else own

