"""Controller.trace writes the CSV trelkctl trace writes: the same header, the same
number formats, one row per exchange."""

import re

import pytest

from test_trace_plot import TRIPPING_MOVE, read_rows, rows_from_the_disarm, run_trelkctl, weak_filter_config  # noqa: F401
from trelk import plot

MOVES = [("X", 20.0), ("X", 5.0)]


def cell_shape(cell):
    """What a cell looks like with its digits left out: N.dddddd, N, 0xHHHHHHHH."""
    if cell.startswith("0x"):
        return "0x" + "H" * (len(cell) - 2)
    return re.sub(r"^-?\d+", "N", re.sub(r"(?<=\.)\d+", lambda digits: "d" * len(digits.group()), cell))


def column_shapes(header, rows):
    return {name: {cell_shape(row[index]) for row in rows} for index, name in enumerate(header)}


def trelkctl_trace(config_path, path):
    words = ["trace", "--axes", "X,Z", "--csv", str(path), "arm"]
    words += ["move", *MOVES[0][:1], str(MOVES[0][1]), "--speed", "3000", "--accel", "500", "out", "11", "1", "on"]
    words += ["move", *MOVES[1][:1], str(MOVES[1][1]), "--speed", "3000", "--accel", "500", "disarm"]
    result = run_trelkctl(config_path, *words)
    assert result.returncode == 0, result.stdout + result.stderr


def python_trace(controller, path):
    with controller.trace(path, axes="X,Z") as recorder:
        controller.arm()
        controller.move(*MOVES[0], speed=3000, accel=500)
        controller.set_output(11, 1, True)
        controller.move(*MOVES[1], speed=3000, accel=500)
        controller.disarm()
        controller.settle()
    return recorder


@pytest.fixture
def trelkctl_rows(simulator, config_path, tmp_path):
    path = tmp_path / "trelkctl.csv"
    trelkctl_trace(config_path, path)
    return read_rows(path)


def test_the_recorder_writes_what_trelkctl_trace_writes(trelkctl_rows, library_path, config_path, tmp_path):
    import trelk

    path = tmp_path / "python.csv"
    with trelk.Controller(config_path, library=library_path) as controller:
        recorder = python_trace(controller, path)
    header, rows = read_rows(path)
    expected_header, expected_rows = trelkctl_rows
    assert header == expected_header
    assert recorder.rows == len(rows) > 20
    assert all(len(row) == len(header) for row in rows)
    assert column_shapes(header, rows) == column_shapes(header, expected_rows)
    column = {name: [row[index] for row in rows] for index, name in enumerate(header)}
    times = [float(t) for t in column["time_s"]]
    assert times[0] == 0.0 and all(later > earlier for earlier, later in zip(times, times[1:]))
    x = [float(p) for p in column["X_position"]]
    assert max(x) == pytest.approx(20.0) and x[-1] == pytest.approx(5.0)
    assert column["armed"][0] == "0" and "1" in column["armed"] and column["armed"][-1] == "0"
    assert column["outputs"][-1] == "0x00000002"
    assert set(column["X_in_motion"]) == {"0", "1"}
    assert len(plot.read_trace(path).time) == len(rows)


def table(path):
    header, rows = read_rows(path)
    return {name: [row[index] for row in rows] for index, name in enumerate(header)}


def test_the_recorder_begins_with_the_state_on_entering(controller, tmp_path):
    controller.set_output(11, 1, True)
    path = tmp_path / "start.csv"
    with controller.trace(path, axes="X") as recorder:
        pass  # left before any exchange could come: the row taken on entering is the only one
    column = table(path)
    assert recorder.rows >= 1
    assert column["time_s"][0] == "0.0000" and column["armed"][0] == "0" and column["outputs"][0] == "0x00000002"


def test_the_recorder_keeps_the_rows_where_the_controller_disarms_itself(simulator, weak_filter_config,
                                                                        library_path, tmp_path):
    import trelk

    axis, target, speed, accel = TRIPPING_MOVE
    path = tmp_path / "trip.csv"
    with trelk.Controller(weak_filter_config, library=library_path) as controller:
        with pytest.raises(trelk.TrelkError, match="disarmed by itself"):
            with controller.trace(path, axes=axis):
                controller.arm()
                controller.move(axis, target, speed=speed, accel=accel)
    column = table(path)
    assert column["armed"][0] == "0"
    assert rows_from_the_disarm(column)
