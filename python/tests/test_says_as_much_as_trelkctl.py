"""The binding says what trelkctl says: the configuration check's findings when it
loads a file, the meaning of a controller's refusal code, a wrong axis and a move
too slow to finish as errors before anything is sent, a motion beyond the axis's
configured maximum as a warning."""

import os
import re
import warnings

import pytest

import trelk
from conftest import REPOSITORY

AXES = ("<X-Axis><CountsPerUnit>100</CountsPerUnit><MaxVelocity>100</MaxVelocity>"
        "<MaxAcceleration>800</MaxAcceleration>{x}</X-Axis><Y-Axis><CountsPerUnit>100</CountsPerUnit></Y-Axis>"
        "<Z-Axis><CountsPerUnit>100</CountsPerUnit></Z-Axis>")

FILES = [
    # (what, the X axis's extra elements, words of the warning; None: no warning)
    ("clean", "", None),
    ("a misspelt element, with its line", "\n<MaxVelocty>5</MaxVelocty>",
     "line 2: X-Axis/MaxVelocty: unknown element MaxVelocty under X-Axis"),
    ("a servo without a following-error trip",
     "<ControlOutput><Type>DAC</Type></ControlOutput><MaxError_F>0</MaxError_F><PID_Filter><P>400</P></PID_Filter>",
     "no following-error trip"),
]


def connect_and_collect(config, library_path):
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        with trelk.Controller(config, library=library_path):
            pass
    return [warning for warning in caught if issubclass(warning.category, trelk.ConfigWarning)]


@pytest.mark.parametrize("what, x, words", FILES, ids=[case[0] for case in FILES])
def test_loading_a_configuration_warns_of_the_checks_findings(simulator, library_path, tmp_path, what, x, words):
    config = tmp_path / "machine.xml"
    config.write_text("<TRELKConfig>" + AXES.format(x=x) + "</TRELKConfig>")
    found = connect_and_collect(str(config), library_path)
    if words is None:
        assert found == []
    else:
        assert len(found) == 1
        text = str(found[0].message)
        assert text.startswith(f"the configuration file '{config}' has 1 finding:") and words in text, text
        assert text.endswith(f"see trelkctl check-config '{config}'")


def test_a_configuration_that_cannot_be_checked_is_warned_of(simulator, library_path, config_path, monkeypatch):
    monkeypatch.setenv("TRELKCTL", "/nonexistent/trelkctl")
    found = connect_and_collect(config_path, library_path)
    assert len(found) == 1 and "was not checked" in str(found[0].message)


MOTIONS = [
    # (what, motion, warnings); X: MaxVelocity 100 units/s (6000 units/min), MaxAcceleration 800
    ("within", lambda c: c.move("X", 0.5, speed=6000, accel=800), []),
    ("too fast", lambda c: c.move("X", 0.5, speed=60000, accel=800),
     ["the move of X at 60000 units/min (1000 units/s) is beyond its MaxVelocity 100 units/s (6000 units/min); "
      "the controller does not hold a move to it"]),
    ("too fast and too hard", lambda c: c.move("X", 0.5, speed=60000, accel=5000),
     ["the move of X at 60000 units/min (1000 units/s) is beyond its MaxVelocity",
      "the move of X at 5000 units/s^2 is beyond its MaxAcceleration 800 units/s^2; the controller does not hold "
      "a move to it"]),
    ("a homing", lambda c: c.home("X", speed=600, accel=900), ["the homing of X at 900 units/s^2 is beyond"]),
]


@pytest.mark.parametrize("what, motion, expected", MOTIONS, ids=[case[0] for case in MOTIONS])
def test_a_motion_beyond_the_configured_maximum_is_warned_of_before_it_is_sent(simulator, library_path, tmp_path,
                                                                               what, motion, expected):
    config = tmp_path / "machine.xml"
    config.write_text("<TRELKConfig>" + AXES.format(x="") + "</TRELKConfig>")
    simulator.command("home-switch X on")
    with trelk.Controller(str(config), library=library_path) as controller:
        controller.arm()
        with warnings.catch_warnings(record=True) as caught:
            warnings.simplefilter("always")
            motion(controller)
    texts = [str(warning.message) for warning in caught if issubclass(warning.category, trelk.MotionLimitWarning)]
    assert len(texts) == len(expected), texts
    for text, words in zip(texts, expected):
        assert text.startswith(words), text


@pytest.mark.parametrize("axis", ["W", 8, -1, True, "XY"])
def test_a_wrong_axis_raises_a_trelk_error_and_sends_nothing(controller, simulator, axis):
    controller.arm()
    with pytest.raises(trelk.InvalidAxisError) as raised:
        controller.move(axis, 1.0)
    assert isinstance(raised.value, trelk.TrelkError) and isinstance(raised.value, ValueError)
    assert raised.value.code == trelk.ResultCode.RESULT_INVALID_ARGUMENT
    assert "is not one of X Y Z A B C D E or 0-7" in str(raised.value)
    assert not any(entry.startswith("move") for entry in simulator.commands_received())


def test_a_move_too_slow_to_finish_in_a_sane_time_is_refused_before_it_is_sent(controller, simulator):
    controller.arm()
    # 80 units at 10 units/min (meant: 1000): eight minutes.
    with pytest.raises(trelk.InvalidArgumentError) as raised:
        controller.move("X", 80.0, speed=10, accel=500)
    assert "would take 480 s; nothing was sent (give timeout= when that is meant)" in str(raised.value)
    assert not any(entry.startswith("move") for entry in simulator.commands_received())
    # Meant so, it is sent.
    controller.move("X", 80.0, speed=10, accel=500, wait=False, timeout=600)
    assert simulator.wait_for_log(lambda entry: entry.startswith("move X"))


def test_a_controller_refusal_names_the_meaning_of_its_code(controller, simulator):
    simulator.command("estop on")
    with pytest.raises(trelk.ControllerError) as raised:
        controller.arm()
    assert "ErrorCode: (109); controller error 109: arm while the E-stop is active" in str(raised.value)


def test_the_refusal_meanings_are_trelkctls():
    source = (REPOSITORY / "tools" / "trelkctl" / "refusal_codes.cpp").read_text()
    table = dict((int(code), meaning) for code, meaning in re.findall(r'\{(\d+), "([^"]*)"\}', source))
    assert len(table) >= 16
    assert trelk.refusal_codes.REFUSALS == table
