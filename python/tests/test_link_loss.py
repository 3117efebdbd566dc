"""The link drops (the cable is pulled): what the errors say, and connecting again
on the same Controller."""

import pytest

import trelk

TIMED_OUT = "ERROR: Connection has timed out."
COUNTS_PER_UNIT_X = 320


def offline_errors(controller, count, tries=200):
    """The first OfflineErrors of commands sent one after another (each unanswered)."""
    errors = []
    for _ in range(tries):
        try:
            controller.set_dac(1.0)
        except trelk.OfflineError as error:
            errors.append(error)
            if len(errors) == count:
                return errors
        except trelk.NoResponseError:
            pass  # the cable is out: no answer, the link not yet given up
    pytest.fail(f"fewer than {count} OfflineErrors in {tries} commands: {errors}")


def test_errors_after_a_cable_pull_carry_their_cause_and_their_own_words(controller, simulator):
    simulator.command("cable-pull 10000")
    # Commands waiting for answers when the exchange gives the link up: the exchange's error and the
    # command's, each with its own words, both with the cause.
    first, second = offline_errors(controller, 2)
    for error in (first, second):
        assert error.cause == TIMED_OUT, error
        assert TIMED_OUT in str(error)
        if error.call == "zelCmdDataExchange":
            assert error.notification == TIMED_OUT
        else:
            assert error.call == "zelCmdSetDACOutput"
            assert error.notification.startswith(("ERROR: Set DAC Output Failed.", "ERROR: Link to the controller")), error
            assert error.operation == "zelxCmdSetDACOutput", error
    assert {first.call, second.call} == {"zelCmdDataExchange", "zelCmdSetDACOutput"}
    assert not controller.online


def test_connect_again_on_the_same_controller_after_the_cable_was_back(controller, simulator):
    controller.arm()
    simulator.command("cable-pull 10000")
    with pytest.raises(trelk.OfflineError) as lost:
        controller.wait_until(lambda: False, 10.0)
    assert lost.value.notification == TIMED_OUT and lost.value.cause == TIMED_OUT
    simulator.command("cable-pull 0")
    controller.connect()
    assert controller.online and not controller.armed
    assert controller.link_statistics().link_timeouts == 1
    controller.arm()
    controller.move("X", 5.0, speed=3000, accel=500)
    assert simulator.state().axes["X"].position == 5 * COUNTS_PER_UNIT_X
    # Connected again: no cause is left over for a refusal now.
    with pytest.raises(trelk.ControllerError) as refused:
        controller.set_dac(-1.0)
    assert refused.value.cause is None


def test_connect_on_an_online_controller_does_nothing(controller, simulator):
    sessions = len([entry for entry in simulator.commands_received() if entry.startswith("session open")])
    assert sessions == 1
    controller.connect()
    assert controller.online
    assert len([entry for entry in simulator.commands_received() if entry.startswith("session open")]) == sessions
