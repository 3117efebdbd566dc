"""trelk.Controller against trelk-sim: the session, motion, homing, I/O, refusals
and what leaving the block does to the machine."""

import os
import signal
import threading

import pytest

import trelk

COUNTS_PER_UNIT = {"X": 320, "Y": 320, "Z": 400}  # sample/trelkConfig.xml


def test_connect_reports_the_controller_and_exchanges_in_the_background(controller, simulator):
    assert controller.online
    assert controller.serial == "a1b2c3"
    assert not controller.armed
    assert "Configuration Downloaded Success" in controller.notifications
    # The exchange runs on its own: a console change shows without any call of ours.
    simulator.command("input 3 on")
    assert controller.wait_until(lambda: controller.input(11, 3), 2.0)
    simulator.command("input 35 on")  # high word bit 3: port 13 bit 3
    assert controller.wait_until(lambda: controller.input(13, 3), 2.0)
    status = controller.status()
    assert isinstance(status, trelk.Status)
    assert status.inputs == {11: 0x0008, 12: 0, 13: 0x0008, 14: 0}
    assert status.serial == "a1b2c3" and status.armed is False
    assert [axis.name for axis in status.axes] == list("XYZABCDE")


def test_move_and_wait(controller, simulator):
    controller.arm()
    assert controller.armed
    first = controller.move("X", 10.0, speed=3000, accel=500)
    assert controller.position("X") == pytest.approx(10.0)
    x = controller.status().axis("X")
    assert x.sequence_id == first and not x.in_motion
    second = controller.move("X", -2.5, speed=3000, accel=500, relative=True)
    assert second != first
    assert controller.position("X") == pytest.approx(7.5)
    machine = simulator.state()
    assert machine.armed
    assert machine.axes["X"].position == 7.5 * COUNTS_PER_UNIT["X"]
    assert machine.axes["X"].sequence_id == second and not machine.axes["X"].moving


def test_homing_sets_home_found_and_the_home_position(controller, simulator):
    controller.arm()
    controller.home("Z", position=5.0, speed=600, accel=500)
    z = controller.status().axis("Z")
    assert z.home_found and not z.in_motion
    assert z.position == pytest.approx(5.0)
    machine = simulator.state().axes["Z"]
    assert machine.home_found and not machine.moving
    assert machine.position == 5.0 * COUNTS_PER_UNIT["Z"]


@pytest.mark.parametrize("port, bit, reported_port, word", [(11, 2, 11, 0x0000_0004), (0, 9, 12, 0x0000_0200),
                                                            (14, 7, 14, 0x8000_0000)])
def test_outputs_travel_with_the_exchange_and_come_back_reported(controller, simulator, port, bit, reported_port, word):
    controller.set_output(port, bit, True)
    assert controller.status().outputs[reported_port] == 1 << (bit % 8)
    assert simulator.state().outputs == word
    controller.set_output(port, bit, False)
    assert controller.status().outputs[reported_port] == 0
    assert simulator.state().outputs == 0


REFUSALS = [
    # (what, arms first, call, exception, result code, notification)
    # By default the controller runs such a move up to the limit; refusing it is its option. The
    # Controller refuses it before sending, so the export is called as it is.
    pytest.param("controller refuses a target beyond the soft limit", True,
                 lambda c: c.api.move(0, 1000.0, 3000, 100, 4, 1), trelk.ControllerError,
                 trelk.ResultCode.RESULT_CONTROLLER_ERROR, "ERROR: Execute Motion Failed. ErrorCode: (102)",
                 marks=pytest.mark.simulator_options("--refuse-beyond-soft-limits")),
    ("controller refuses a DAC voltage below 0 V", False,
     lambda c: c.set_dac(-1.0), trelk.ControllerError, trelk.ResultCode.RESULT_CONTROLLER_ERROR,
     "ERROR: Set DAC Output Failed. Voltage must be 0.00V - 10.00V"),
    ("library refuses motion while disarmed", False,
     lambda c: c.move("Y", 1.0), trelk.WrongArmStateError, trelk.ResultCode.RESULT_WRONG_ARM_STATE,
     "ERROR: Execute Motion Failed. TRELK is currently Disarmed"),
    ("library refuses a DAC voltage out of range", False,
     lambda c: c.set_dac(10.5), trelk.InvalidArgumentError, trelk.ResultCode.RESULT_INVALID_ARGUMENT,
     "ERROR: Set DAC Output Failed. Output Voltage must be between 10V and -10V"),
    ("library refuses an output bit out of range, silently", False,
     lambda c: c.set_output(11, 8, True), trelk.InvalidArgumentError, trelk.ResultCode.RESULT_INVALID_ARGUMENT,
     None),
]


def case_name(case):
    return (case.values if hasattr(case, "values") else case)[0]


@pytest.mark.parametrize("what, arm, call, exception, code, notification", REFUSALS,
                         ids=[case_name(case) for case in REFUSALS])
def test_a_refused_command_raises_with_its_code(controller, what, arm, call, exception, code, notification):
    if arm:
        controller.arm()
    with pytest.raises(exception) as raised:
        call(controller)
    assert isinstance(raised.value, trelk.TrelkError)
    assert raised.value.code == code
    assert raised.value.name == code.name
    assert raised.value.notification == notification
    assert code.name in str(raised.value)
    # The session goes on after a refusal.
    assert controller.online


def test_link_statistics_count_the_exchange_and_the_ends_of_commands(controller):
    connected = controller.link_statistics()
    assert connected.acknowledgements_taken > 0  # the connection's download
    assert connected.refusals == 0 and connected.no_responses == 0
    assert connected.link_timeouts == 0 and connected.reconnections == 0
    # The background exchange counts on its own.
    assert controller.wait_until(lambda: controller.link_statistics().replies_committed >= 10, 2.0)
    with pytest.raises(trelk.ControllerError):
        controller.set_dac(-1.0)  # refused by the controller
    controller.set_dac(2.5)
    statistics = controller.link_statistics()
    assert statistics.refusals == 1
    assert statistics.acknowledgements_taken == connected.acknowledgements_taken + 1
    assert statistics.status_requests_sent >= statistics.replies_committed >= 10
    assert statistics.passed_over == 0
    assert statistics.round_trips_measured > 0
    assert 0 < statistics.round_trip_min_us <= statistics.round_trip_mean_us <= statistics.round_trip_max_us
    assert statistics.newest_reply_age_ms is not None


def test_a_disarm_the_controller_makes_by_itself_is_raised_with_its_reason(controller, simulator):
    controller.arm()
    simulator.command("estop")
    with pytest.raises(trelk.ControllerError) as raised:
        controller.wait_until(lambda: False, 2.0)
    assert raised.value.code == trelk.ResultCode.RESULT_CONTROLLER_ERROR
    assert raised.value.notification == "ERROR: ESTOP Switch Triggered"
    assert not controller.armed


def test_an_asked_for_disarm_is_no_error(controller):
    controller.arm()
    controller.disarm()
    controller.settle()
    controller.raise_pending()
    assert not controller.armed


def interrupt_soon():
    """Ctrl-C as the terminal sends it: SIGINT to this process, taken by the main thread."""
    threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT)).start()


@pytest.fixture
def keyboard_interrupt_on_sigint():
    """Python raises KeyboardInterrupt on SIGINT only if SIGINT was not ignored when
    it started, and a shell ignores it for the jobs it starts in the background."""
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    yield
    signal.signal(signal.SIGINT, previous)


class Failure(Exception):
    pass


def fail_soon():
    raise Failure("the caller's own failure")


@pytest.mark.parametrize("leave, exception", [(interrupt_soon, KeyboardInterrupt), (fail_soon, Failure)],
                         ids=["ctrl-c", "exception"])
def test_leaving_the_block_stops_motion_disarms_and_disconnects(simulator, library_path, config_path, leave,
                                                                exception, keyboard_interrupt_on_sigint):
    with pytest.raises(exception):
        with trelk.Controller(config_path, library=library_path) as controller:
            controller.arm()
            sequence_id = controller.move("X", 250.0, speed=600, accel=100, wait=False)
            # Under way: the motion bit comes with the accepted move, the first count of travel a tick later.
            assert controller.wait_until(lambda: controller.status().axis("X").in_motion and controller.position("X") > 0,
                                         2.0)
            leave()
            controller.wait_motion("X", sequence_id, 60.0)  # 25 s of travel: Ctrl-C comes first
    assert not controller.online
    machine = simulator.state()
    assert not machine.armed
    assert not machine.axes["X"].moving
    assert 0 < machine.axes["X"].position < 250.0 * COUNTS_PER_UNIT["X"]
    assert simulator.state().axes["X"].position == machine.axes["X"].position  # it stands
    # Stopped by the cancel, then disarmed, then the session closed: in that order.
    commands = simulator.commands_received()
    last = [entry.split("  ->")[0] for entry in commands[-3:]]
    assert last == ["cancel X", "disarm", "session close"], commands


def test_a_second_controller_for_the_held_controller_is_refused(controller, library_path, config_path):
    # Each Controller has a context of its own; the library passes over the controller
    # another context of the process holds, so with no other one none is found.
    with pytest.raises(trelk.OfflineError) as raised:
        with trelk.Controller(config_path, library=library_path, connect_timeout=0.3):
            pass
    assert "is held by another context of this process" in raised.value.notification
    assert controller.online
    controller.settle()
    assert controller.status().serial == "a1b2c3"


def test_one_api_holds_one_connection(controller, config_path):
    with pytest.raises(RuntimeError, match="one connection"):
        with trelk.Controller(config_path, library=controller.api):
            pass
    assert controller.online


@pytest.mark.simulator_options("--second-address", "127.0.0.2", "--second-serial", "00A1B2C4")
def test_two_controllers_connected_at_once_move_from_two_threads(simulator, library_path, config_path):
    targets = {"a1b2c3": 12.5, "a1b2c4": 7.25}
    with trelk.Controller(config_path, serial="a1b2c3", library=library_path) as first, \
            trelk.Controller(config_path, serial="a1b2c4", library=library_path) as second:
        assert first.api.context is not None and second.api.context is not None
        assert first.api.context.value != second.api.context.value
        failures = []

        def arm_and_move(controller, serial):
            try:
                controller.arm()
                controller.move("X", targets[serial], speed=3000, accel=500)
            except Exception as error:  # reported below, on the test's thread
                failures.append((serial, error))

        threads = [threading.Thread(target=arm_and_move, args=(c, s)) for c, s in ((first, "a1b2c3"), (second, "a1b2c4"))]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        assert not failures
        for controller, serial in ((first, "a1b2c3"), (second, "a1b2c4")):
            status = controller.status()
            assert status.serial == serial
            assert status.armed
            assert status.axis("X").position == pytest.approx(targets[serial])


def test_no_controller_answering_raises_offline(library_path, config_path):
    with pytest.raises(trelk.OfflineError) as raised:
        with trelk.Controller(config_path, library=library_path, connect_timeout=0.3):
            pass
    assert raised.value.code == trelk.ResultCode.RESULT_OFFLINE
    assert "any controller" in str(raised.value)
