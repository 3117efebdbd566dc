"""The library's events through the Controller: the caller's functions run on a
Python thread of the binding with the event's data, a following-error trip is
named with its axis, and exceptions carry the library's typed error."""

import threading

import pytest

import trelk


def recorded(controller, kind):
    """Collects the events of kind with the thread each ran on; returns (list, condition)."""
    seen = []
    changed = threading.Condition()

    def take(event):
        with changed:
            seen.append((event, threading.current_thread()))
            changed.notify_all()

    controller.on(kind, take)
    return seen, changed


def test_a_move_finished_reaches_the_callers_function_on_a_thread_of_the_binding(controller):
    seen, changed = recorded(controller, "move_finished")
    controller.arm()
    sequence_id = controller.move("X", 2.0, speed=3000, accel=500)
    with changed:
        assert changed.wait_for(lambda: seen, 10.0)
    event, thread = seen[0]
    assert (event.kind, event.axis, event.sequence_id, event.cause) == ("move_finished", 0, sequence_id, "done")
    assert thread.name == "trelk-events"
    assert thread is not threading.main_thread()


def test_a_following_error_trip_is_named_with_its_axis(controller, simulator):
    seen, changed = recorded(controller, "disarmed")
    controller.arm()
    controller.move("A", 90.0, speed=600, accel=100, wait=False)
    simulator.command("follow-error A 100000")
    with changed:
        assert changed.wait_for(lambda: seen, 10.0)
    event, _ = seen[0]
    assert (event.cause, event.axis) == ("following_error", 3)
    with pytest.raises(trelk.ControllerError) as raised:
        controller.raise_pending()
    assert "a following-error trip on axis A" in str(raised.value)
    assert "limit" not in str(raised.value)


@pytest.mark.parametrize("call, exception, code, operation", [
    # The controller's own refusal code as a number (the DAC's lowest voltage).
    (lambda c: c.set_dac(-1.0), trelk.ControllerError, 315, "zelxCmdSetDACOutput"),
    (lambda c: c.move("Y", 1.0), trelk.WrongArmStateError, None, "zelxCmdExecuteMove"),
])
def test_exceptions_carry_the_typed_error(controller, call, exception, code, operation):
    with pytest.raises(exception) as raised:
        call(controller)
    assert raised.value.controller_code == code
    assert raised.value.operation == operation
    assert raised.value.notification


def test_an_unknown_event_kind_is_refused(controller):
    with pytest.raises(ValueError):
        controller.on("armed-ish", print)
