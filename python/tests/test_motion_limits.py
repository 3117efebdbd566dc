"""Moves and jogs against the soft limits of the configuration (sample/trelkConfig.xml:
X from -2 to 300 units, Z from -80 to 2 units), and moves that end short."""

import threading

import pytest

import trelk

COUNTS_PER_UNIT = {"X": 320, "Z": 400}


def moves_sent(simulator):
    return [entry for entry in simulator.commands_received() if entry.startswith("move")]


BEYOND = [
    # (what, moves before, the move, limit, words of the message)
    ("far beyond the high limit", [], ("X", 1e9), "SoftLimitHi", "300.0000 units (SoftLimitHi 96000 counts)"),
    ("just beyond the high limit", [], ("X", 300.01), "SoftLimitHi", "SoftLimitHi 96000"),
    ("beyond the low limit", [], ("X", -2.5), "SoftLimitLo", "-2.0000 units (SoftLimitLo -640 counts)"),
    ("another axis's limit", [], ("Z", 2.5), "SoftLimitHi", "2.0000 units (SoftLimitHi 800 counts)"),
    ("a relative move from near the limit", [("X", 290.0)], ("X", 20.0, True), "SoftLimitHi", "SoftLimitHi 96000"),
]


@pytest.mark.parametrize("what, before, move, limit, words", BEYOND, ids=[case[0] for case in BEYOND])
def test_a_target_beyond_a_soft_limit_is_refused_before_it_is_sent(controller, simulator, what, before, move, limit,
                                                                   words):
    controller.arm()
    for axis, position in before:
        controller.move(axis, position, speed=60000, accel=20000)
    sent = len(moves_sent(simulator))
    axis, target, *relative = move
    with pytest.raises(trelk.SoftLimitError) as raised:
        controller.move(axis, target, speed=3000, accel=500, relative=bool(relative))
    assert raised.value.limit == limit
    assert raised.value.code == trelk.ResultCode.RESULT_INVALID_ARGUMENT
    assert words in str(raised.value) and "nothing was sent" in str(raised.value)
    controller.settle()
    assert len(moves_sent(simulator)) == sent


def test_the_limits_themselves_are_reachable(controller, simulator):
    controller.arm()
    controller.move("X", 300.0, speed=60000, accel=20000)
    controller.move("X", -2.0, speed=60000, accel=20000)
    assert simulator.state().axes["X"].position == -640


def test_a_move_that_the_controller_stops_at_a_soft_limit_raises_naming_it(controller, simulator, monkeypatch):
    # The controller's configuration is the file's, but say the check before sending missed it:
    # the controller runs the move up to the limit and reports it done there.
    monkeypatch.setattr(controller, "_check_target", lambda index, target: None)
    controller.arm()
    with pytest.raises(trelk.MoveEndedShortError) as raised:
        controller.move("X", 1000.0, speed=60000, accel=20000)
    assert raised.value.limit == "SoftLimitHi"
    assert raised.value.position == pytest.approx(300.0) and raised.value.target == 1000.0
    assert "ended at 300.0000" in str(raised.value) and "SoftLimitHi 96000 counts" in str(raised.value)
    assert simulator.state().axes["X"].position == 96000


def test_a_move_cancelled_on_its_way_raises(controller, simulator):
    controller.arm()
    cancel = threading.Timer(0.3, controller.api.cancel, (0,))
    cancel.start()
    with pytest.raises(trelk.MoveEndedShortError) as raised:
        controller.move("X", 100.0, speed=3000, accel=500)
    cancel.join()
    assert raised.value.limit is None
    assert 0 < raised.value.position < 100.0
    assert "stopped short" in str(raised.value)


def test_a_jog_runs_while_its_block_runs_and_stops_when_it_is_left(controller, simulator):
    controller.arm()
    with controller.jog("X", "+", speed=3000, accel=500):
        assert controller.wait_until(lambda: controller.position("X") > 2.0, 5.0)
        assert controller.status().axis("X").in_motion
    machine = simulator.state().axes["X"]
    assert not machine.moving and 2.0 * COUNTS_PER_UNIT["X"] < machine.position < 300 * COUNTS_PER_UNIT["X"]
    assert not controller.status().axis("X").in_motion
    assert any(entry.startswith("cancel X") for entry in simulator.commands_received())


def test_a_jog_left_by_an_exception_stops_and_the_exception_stands(controller, simulator):
    controller.arm()
    with pytest.raises(KeyError):
        with controller.jog("X", "-", speed=3000, accel=500, distance=1.0):
            assert controller.wait_until(lambda: controller.status().axis("X").in_motion, 2.0)
            raise KeyError("the caller's own failure")
    assert not simulator.state().axes["X"].moving
    assert not controller.status().axis("X").in_motion


def test_a_jog_ends_at_the_soft_limit_on_its_side(controller, simulator):
    controller.arm()
    with controller.jog("Z", "+", speed=6000, accel=2000):
        assert controller.wait_until(lambda: controller.position("Z") == pytest.approx(2.0)
                                     and not controller.status().axis("Z").in_motion, 5.0)
    assert simulator.state().axes["Z"].position == 800


@pytest.mark.parametrize("axis, direction, options, error", [
    ("B", "+", {}, ValueError),                  # no soft limits: how far is not known
    ("X", "up", {}, ValueError),
    ("X", "-", {}, trelk.SoftLimitError),        # X stands at its low limit after the move below
])
def test_a_jog_that_cannot_start_sends_nothing(controller, simulator, axis, direction, options, error):
    controller.arm()
    controller.move("X", -2.0, speed=3000, accel=500)
    sent = len(moves_sent(simulator))
    with pytest.raises(error):
        with controller.jog(axis, direction, speed=3000, **options):
            pytest.fail("the jog's block ran")
    assert len(moves_sent(simulator)) == sent


def test_a_jog_of_an_axis_without_soft_limits_goes_its_distance(controller, simulator):
    controller.arm()
    # B is not in the file: no soft limits, and a count per unit.
    with controller.jog("B", "+", speed=600, accel=2000, distance=5.0):
        assert controller.wait_until(lambda: controller.position("B") == pytest.approx(5.0), 5.0)
    assert simulator.state().axes["B"].position == 5
