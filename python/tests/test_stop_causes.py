"""Why a move ends away from its target, one table through trelkctl and through the
binding: both name the same cause in the same words, from the same status."""

import os
import subprocess
import threading
import warnings

import pytest

import trelk

SERVO = ("<A-Axis><CountsPerUnit>100</CountsPerUnit><MaxError_F>{trip}</MaxError_F><PID_Filter>{filter}</PID_Filter>"
         "<ControlOutput><Type>DAC</Type></ControlOutput><Feedback><Source>Encoder</Source><Index>3</Index></Feedback>"
         "<ControlInput><Source>MotionPlanner</Source><Index>3</Index></ControlInput></A-Axis>")
STEPPER = "<X-Axis><CountsPerUnit>100</CountsPerUnit><ControlOutput><Type>Stepper</Type></ControlOutput>{limits}</X-Axis>"


def servo(filter_, trip=0):
    return SERVO.format(filter=filter_, trip=trip)


def switch_hit(simulator):
    # The high limit switch on input 3 (active high) closes and the controller, running into it, disarms.
    simulator.command("input 3 on")
    simulator.command("limit X high on")


CASES = [
    # (name, axes of the file, move (axis, target, speed, accel), what happens during it,
    #  trelkctl's exit status, the cause's words)
    ("servo not settled", servo("<P>-400</P>"), ("A", 10, 600, 500), None, 10,
     "the servo is not in position within its deadband: following error "),
    # An active-low switch whose input reads 0 from the start (as the simulator's inputs do)
    # did not stop the move: the cause is the servo's, not the switch's.
    ("a switch active before the move", servo("<P>-400</P>").replace(
        "</A-Axis>", "<Limits><SensorHi>3</SensorHi><SensorHiActiveLow>1</SensorHiActiveLow></Limits></A-Axis>"),
     ("A", 10, 600, 500), None, 10, "the servo is not in position within its deadband: following error "),
    ("overshoot past the target", servo("<P>400</P><VelFeedForward>60000</VelFeedForward>"), ("A", 10, 600, 500), None,
     10, "it went past its target: an overshoot or a runaway (following error -"),
    ("following-error trip", servo("<P>400</P>", trip=20), ("A", 10, 600, 500), None, 4,
     "the following-error trip of A (following error "),
    ("soft limit", STEPPER.format(limits="<Limits><SoftLimitEnable>1</SoftLimitEnable><SoftLimitHi>300</SoftLimitHi>"
                                         "<SoftLimitLo>-200</SoftLimitLo></Limits>"), ("X", 5, 6000, 2000), None, 10,
     "SoftLimitHi 300 counts"),
    ("limit switch", STEPPER.format(limits="<Limits><SensorHi>3</SensorHi><SensorHiActiveLow>0</SensorHiActiveLow>"
                                           "</Limits>"), ("X", 50, 600, 500), switch_hit, 4,
     "its high limit switch (input 3) is active"),
]


def during_the_move(simulator, axis, action):
    """Runs action once the controller has the move; returns the thread to join."""
    def run():
        if simulator.wait_for_log(lambda entry: entry.startswith(f"move {axis}")):
            action(simulator)
    thread = threading.Thread(target=run)
    if action:
        thread.start()
    return thread


@pytest.fixture
def write_config(tmp_path):
    def write(axes):
        path = tmp_path / "machine.xml"
        path.write_text(f"<TRELKConfig>{axes}</TRELKConfig>")
        return str(path)
    return write


@pytest.mark.parametrize("name, axes, move, action, exit_status, cause", CASES, ids=[case[0] for case in CASES])
def test_trelkctl_names_the_cause(simulator, write_config, name, axes, move, action, exit_status, cause):
    axis, target, speed, accel = move
    config = write_config(axes)
    thread = during_the_move(simulator, axis, action)
    result = subprocess.run([os.environ["TRELKCTL"], "--config", config, "arm", "move", axis, str(target), "--speed",
                             str(speed), "--accel", str(accel)], capture_output=True, text=True, timeout=60)
    if action:
        thread.join()
    assert result.returncode == exit_status, result.stdout + result.stderr
    assert f"{axis} stopped at " in result.stderr and f", short of its target {target:.4f}: " in result.stderr
    assert cause in result.stderr, result.stderr


@pytest.mark.parametrize("name, axes, move, action, exit_status, cause", CASES, ids=[case[0] for case in CASES])
def test_the_binding_names_the_cause(simulator, library_path, write_config, monkeypatch, name, axes, move, action,
                                     exit_status, cause):
    axis, target, speed, accel = move
    config = write_config(axes)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", trelk.ConfigWarning)  # the file leaves the other axes out
        controller = trelk.Controller(config, library=library_path)
        controller.connect()
    try:
        # The binding refuses a target beyond the file's soft limit before sending it; here it
        # stands for a controller that was given the limit by another file.
        monkeypatch.setattr(controller, "_check_target", lambda index, target: None)
        controller.arm()
        thread = during_the_move(simulator, axis, action)
        with pytest.raises(trelk.MoveEndedShortError) as raised:
            controller.move(axis, target, speed=speed, accel=accel)
        if action:
            thread.join()
    finally:
        controller.close(raise_errors=False)
    assert f"the move of {axis} to {target:.4f} ended at " in str(raised.value)
    assert cause in str(raised.value), str(raised.value)
    assert raised.value.target == target and raised.value.position != pytest.approx(target, abs=1e-3)
