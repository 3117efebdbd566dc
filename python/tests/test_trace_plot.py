"""trelkctl trace writes a row per exchange while the other commands run;
trelk.plot draws it."""

import csv
import os
import re
import struct
import subprocess
import sys

import pytest

from trelk import plot

AXIS_COLUMNS = ["position", "follow_error", "moving", "in_motion", "sequence_id"]


def run_trelkctl(config_path, *words):
    program = os.environ.get("TRELKCTL")
    if not program or not os.path.exists(program):
        pytest.fail(f"TRELKCTL must name the trelkctl program (it is {program!r})")
    return subprocess.run([program, "--config", config_path, *words], capture_output=True, text=True, timeout=120)


def read_rows(path):
    with open(path, newline="") as file:
        reader = csv.reader(file)
        return next(reader), list(reader)


def test_trace_records_the_moves_of_the_session(simulator, config_path, tmp_path):
    trace = tmp_path / "trace.csv"
    result = run_trelkctl(config_path, "trace", "--axes", "X,Z", "--csv", str(trace), "arm",
                          "move", "X", "20", "--speed", "3000", "--accel", "500", "out", "11", "1", "on",
                          "move", "X", "5", "--speed", "3000", "--accel", "500", "disarm")
    assert result.returncode == 0, result.stdout + result.stderr
    header, rows = read_rows(trace)
    assert header == (["time_s", "armed"] + [f"X_{c}" for c in AXIS_COLUMNS] + [f"Z_{c}" for c in AXIS_COLUMNS]
                      + ["inputs_low", "inputs_high", "outputs"])
    assert len(rows) > 20
    column = {name: [row[index] for row in rows] for index, name in enumerate(header)}
    times = [float(t) for t in column["time_s"]]
    assert all(later >= earlier for earlier, later in zip(times, times[1:]))
    x = [float(p) for p in column["X_position"]]
    assert max(x) == pytest.approx(20.0) and x[-1] == pytest.approx(5.0)
    assert [int(i) for i in dict.fromkeys(column["X_sequence_id"])] == [0, 1, 2]
    assert "1" in column["X_in_motion"] and column["X_in_motion"][-1] == "0"
    assert set(column["Z_position"]) == {"0.000000"}
    # Armed during the moves, and the disarm at the end is recorded too.
    assert column["armed"][0] == "0" and "1" in column["armed"] and column["armed"][-1] == "0"
    assert set(column["outputs"]) == {"0x00000000", "0x00000002"}
    assert column["outputs"][-1] == "0x00000002"


def test_trace_with_seconds_keeps_the_session_until_then(simulator, config_path, tmp_path):
    trace = tmp_path / "idle.csv"
    simulator.command("input 20 on")  # port 12 bit 4: bit 20 of inputs_low
    result = run_trelkctl(config_path, "trace", "--axes", "Y", "--csv", str(trace), "--seconds", "0.5")
    assert result.returncode == 0, result.stdout + result.stderr
    header, rows = read_rows(trace)
    assert header[2] == "Y_position"
    times = [float(row[0]) for row in rows]
    assert times and times[-1] <= 0.5 + 0.05  # no row after the set time (one cycle of slack for its own)
    assert times[-1] >= 0.4  # and the session lasted until then
    assert {row[header.index("inputs_low")] for row in rows} == {"0x00100000"}


@pytest.mark.parametrize("words, message", [
    (["trace", "--axes", "X,Q", "--csv", "t.csv", "status"], "axis 'Q'"),
    (["trace", "--axes", "X,X", "--csv", "t.csv", "status"], "twice"),
    (["trace", "--csv", "/nonexistent/dir/t.csv", "status"], "cannot write the trace file"),
    (["trace", "status"], "--csv"),
])
def test_trace_arguments_are_checked_before_anything_is_sent(config_path, words, message, tmp_path):
    result = run_trelkctl(config_path, *words)
    assert result.returncode == 64
    assert message in result.stderr


def synthetic_axis(in_motion, sequence_id):
    axis = plot.AxisTrace("X", position=[0.0] * len(in_motion), follow_error=[0.0] * len(in_motion))
    axis.in_motion, axis.sequence_id = in_motion, sequence_id
    return axis


def test_move_starts_are_rising_motion_bits_and_takeovers():
    time = [0.1 * i for i in range(8)]
    axis = synthetic_axis(in_motion=[0, 0, 1, 1, 1, 0, 1, 1], sequence_id=[0, 1, 1, 2, 2, 2, 2, 2])
    # Rising at 0.2 (id 1 came a row earlier), id 2 takes over a running move at 0.3, homing rises at 0.6.
    assert plot.move_starts(time, axis) == pytest.approx([0.2, 0.3, 0.6])


def test_velocity_is_taken_over_a_window_in_units_per_minute():
    time = [0.00, 0.01, 0.0101, 0.03, 0.04, 0.05, 0.06]
    position = [0.0, 0.1, 0.1, 0.3, 0.4, 0.5, 0.6]  # 10 units/s, one sample taken twice
    velocity = plot.velocity(time, position, window=0.02)
    assert velocity[0] == 0.0
    # Row 2 repeats row 1's sample: a one-row difference would read 0 there and double after it.
    assert velocity[2:] == pytest.approx([600.0] * 5, rel=0.01)


def write_trace(path, rows):
    header = ["time_s", "armed"] + [f"X_{c}" for c in AXIS_COLUMNS] + ["inputs_low", "inputs_high", "outputs"]
    path.write_text("\n".join(",".join(row) for row in [header] + rows) + "\n")


def steady_rows(count, units_per_second, first_time=0.0):
    """X moving steadily from the first row on, one row every 10 ms."""
    return [[f"{first_time + 0.01 * i:.4f}", "1", f"{units_per_second * 0.01 * i:.6f}", "3", "1", "1", "1",
             "0x0", "0x0", "0x0"] for i in range(count)]


def test_rows_sharing_a_time_stamp_are_one_instant(tmp_path):
    # As trelkctl trace writes its first rows: the first two share a time stamp.
    rows = steady_rows(20, 50.0, first_time=0.05)
    rows.insert(0, [rows[0][0], "0", "0.000000", "0", "0", "0", "0", "0x0", "0x0", "0x0"])
    trace_file = tmp_path / "t.csv"
    write_trace(trace_file, rows)
    trace = plot.read_trace(trace_file)
    assert len(trace.time) == 20
    assert all(later > earlier for earlier, later in zip(trace.time, trace.time[1:]))
    assert trace.axes["X"].in_motion[0] == 1  # the later of the two rows stands for the instant


def test_plot_shows_velocity_in_the_unit_of_the_commands(tmp_path):
    pytest.importorskip("matplotlib")
    trace_file = tmp_path / "t.csv"
    write_trace(trace_file, steady_rows(40, 50.0))  # 50 units/s: a move at speed 3000
    figure = plot.make_figure(plot.read_trace(trace_file))
    velocity_panel = figure.axes[1]
    assert velocity_panel.get_ylabel() == "velocity [units/min]"
    assert max(velocity_panel.lines[0].get_ydata()) == pytest.approx(3000.0)
    # The same panel's other scale, on the right.
    assert [axes.get_ylabel() for axes in velocity_panel.child_axes] == ["[units/s]"]


def test_plot_without_matplotlib_says_so_in_one_line(tmp_path):
    trace_file = tmp_path / "t.csv"
    write_trace(trace_file, steady_rows(5, 50.0))
    hidden = tmp_path / "no-matplotlib"
    hidden.mkdir()
    (hidden / "matplotlib.py").write_text("raise ImportError(\"No module named 'matplotlib'\")\n")
    path = os.pathsep.join([str(hidden)] + [p for p in os.environ.get("PYTHONPATH", "").split(os.pathsep) if p])
    result = subprocess.run([sys.executable, "-m", "trelk.plot", str(trace_file), "-o", str(tmp_path / "t.png")],
                            capture_output=True, text=True, env={**os.environ, "PYTHONPATH": path}, timeout=60)
    assert result.returncode == plot.NO_MATPLOTLIB
    assert "Traceback" not in result.stderr
    assert result.stderr.count("\n") == 1 and "matplotlib is not installed" in result.stderr
    assert not (tmp_path / "t.png").exists()


def png_size(path):
    with open(path, "rb") as file:
        head = file.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n"
    return struct.unpack(">II", head[16:24])


def test_plot_draws_a_picture_of_a_trace(tmp_path):
    trace = tmp_path / "t.csv"
    header = ["time_s", "armed"] + [f"X_{c}" for c in AXIS_COLUMNS] + ["inputs_low", "inputs_high", "outputs"]
    rows = [[f"{0.01 * i:.4f}", "1", f"{min(i, 50) * 0.2:.6f}", "3", "1", "1" if 0 < i < 50 else "0",
             "1" if i else "0", "0x0", "0x0", "0x0"] for i in range(80)]
    trace.write_text("\n".join(",".join(row) for row in [header] + rows) + "\n")
    picture = tmp_path / "t.png"
    result = subprocess.run([sys.executable, "-m", "trelk.plot", str(trace), "-o", str(picture)],
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    assert "80 rows, axes X" in result.stdout
    assert png_size(picture) == (900, 750)


def test_plot_refuses_a_file_that_is_no_trace(tmp_path):
    other = tmp_path / "other.csv"
    other.write_text("a,b\n1,2\n")
    result = subprocess.run([sys.executable, "-m", "trelk.plot", str(other)], capture_output=True, text=True)
    assert result.returncode == 1
    assert "not a trelkctl trace" in result.stderr


@pytest.fixture
def weak_filter_config(tmp_path, config_path):
    """The sample configuration with a servo filter on A too weak to follow a fast move:
    the controller trips on its following error and disarms itself."""
    text = open(config_path).read()
    start = text.index("<A-Axis>")
    axis = text[start:]
    for key, value in (("P", "400"), ("D", "0"), ("VelFeedForward", "0")):
        axis = re.sub(rf"<{key}>[^<]*</{key}>", f"<{key}>{value}</{key}>", axis, count=1)
    path = tmp_path / "weak.xml"
    path.write_text(text[:start] + axis)
    return str(path)


TRIPPING_MOVE = ("A", 90.0, 10000.0, 5000.0)  # axis, target [units], speed [units/min], accel


def rows_from_the_disarm(column):
    """The rows from the first one that shows the controller disarmed after it was armed."""
    armed = column["armed"]
    first = next(index for index in range(1, len(armed)) if armed[index - 1] == "1" and armed[index] == "0")
    return armed[first:]


def test_trace_keeps_the_rows_where_the_controller_disarms_itself(simulator, weak_filter_config, tmp_path):
    trace = tmp_path / "trip.csv"
    axis, target, speed, accel = TRIPPING_MOVE
    result = run_trelkctl(weak_filter_config, "trace", "--axes", axis, "--csv", str(trace), "arm",
                          "move", axis, str(target), "--speed", str(speed), "--accel", str(accel))
    assert result.returncode == 4, result.stdout + result.stderr
    assert "disarmed by itself" in result.stderr
    header, rows = read_rows(trace)
    column = {name: [row[index] for row in rows] for index, name in enumerate(header)}
    # The exchange that took in the trip makes a row, and so does the one after the stop's disarm.
    assert len(rows_from_the_disarm(column)) >= 2
    assert set(rows_from_the_disarm(column)) == {"0"}


@pytest.mark.parametrize("words, outputs", [
    ([], "0x00000000"),
    (["out", "11", "1", "on"], "0x00000002"),
])
def test_a_trace_begins_with_the_state_before_its_first_command(simulator, config_path, tmp_path, words, outputs):
    # With no command after it the first row is still there, the starting state; the
    # library's exchange thread may commit more statuses before the session ends.
    trace = tmp_path / "start.csv"
    result = run_trelkctl(config_path, *words, "trace", "--axes", "X", "--csv", str(trace))
    assert result.returncode == 0, result.stdout + result.stderr
    header, rows = read_rows(trace)
    assert len(rows) >= 1
    assert rows[0][0] == "0.0000" and rows[0][1] == "0" and rows[0][header.index("outputs")] == outputs


@pytest.mark.parametrize("armed, expected", [
    ([0, 1, 1, 0, 0, 1, 0], [0.3, 0.6]),
    ([1, 0], [0.1]),
    ([0, 0, 1, 1], []),
    ([0], []),
])
def test_disarms_are_the_rows_where_armed_falls(armed, expected):
    time = [0.1 * index for index in range(len(armed))]
    assert plot.disarms(time, armed) == pytest.approx(expected)


def test_plot_marks_the_disarm_in_every_panel(tmp_path):
    pytest.importorskip("matplotlib")
    rows = steady_rows(30, 50.0)
    for row in rows[20:]:
        row[1] = "0"
    trace_file = tmp_path / "t.csv"
    write_trace(trace_file, rows)
    figure = plot.make_figure(plot.read_trace(trace_file))
    for panel in figure.axes[:3]:
        marks = [line for line in panel.lines if list(line.get_xdata()) == [0.2, 0.2]]
        assert len(marks) == 1
    assert "disarmed" in [text.get_text() for text in figure.axes[0].texts]


def servo_rows(count, error_counts):
    """X at 0.1 units per row with a following error of error_counts."""
    return [[f"{0.01 * i:.4f}", "1", f"{0.1 * i:.6f}", str(error_counts), "1", "1", "1", "0x0", "0x0", "0x0"]
            for i in range(count)]


def test_plot_draws_the_commanded_position_and_a_second_trace(tmp_path):
    pytest.importorskip("matplotlib")
    first, second = tmp_path / "P400.csv", tmp_path / "P800.csv"
    write_trace(first, servo_rows(30, 20))
    later = servo_rows(20, -5)
    for row in later:  # recorded later in its own session: times from its first row
        row[0] = f"{float(row[0]) + 7.5:.4f}"
    write_trace(second, later)
    figure = plot.make_figure(plot.read_trace(first), overlay=plot.read_trace(second), overlay_name="P800",
                              counts_per_unit={"X": 100.0})
    lines = {line.get_label(): line for line in figure.axes[0].lines}
    assert set(lines) == {"X", "X commanded", "X (P800)"}
    # Commanded = actual + following error / CountsPerUnit.
    assert list(lines["X commanded"].get_ydata()) == pytest.approx([0.1 * i + 0.2 for i in range(30)])
    assert list(lines["X (P800)"].get_xdata()) == pytest.approx([0.01 * i for i in range(20)])
    assert lines["X (P800)"].get_linestyle() == "--"
    errors = {line.get_label(): list(line.get_ydata()) for line in figure.axes[2].lines}
    assert errors["X (P800)"] == [-5.0] * 20 and errors["X"] == [20.0] * 30


def test_plot_takes_counts_per_unit_from_the_configuration(tmp_path):
    trace, picture = tmp_path / "t.csv", tmp_path / "t.png"
    write_trace(trace, servo_rows(30, 20))
    config = tmp_path / "machine.xml"
    config.write_text("<TRELKConfig><X-Axis><CountsPerUnit>100</CountsPerUnit></X-Axis></TRELKConfig>")
    assert plot.configured_counts_per_unit(str(config))["X"] == 100.0
    result = subprocess.run([sys.executable, "-m", "trelk.plot", str(trace), "-o", str(picture), "--config",
                             str(config), "--overlay", str(trace)], capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, result.stderr
    assert png_size(picture) == (900, 750)
    missing = subprocess.run([sys.executable, "-m", "trelk.plot", str(trace), "--config", str(tmp_path / "none.xml")],
                             capture_output=True, text=True, timeout=120)
    assert missing.returncode == 1 and "No such file or directory" in missing.stderr
