"""Draws a trelkctl trace: position, velocity (from the position) and following
error over time, one panel each, every traced axis in each, move starts and
disarms marked.
Velocity is in units/min, the unit the commands take (units/s on the right).

    python3 -m trelk.plot trace.csv -o trace.png [--title TEXT]
        [--config trelkConfig.xml] [--overlay second.csv]

With --config (the machine's file, read by trelkctl check-config) the position
panel also shows each axis's commanded position, the actual one plus the
following error (commanded - actual [counts]) over CountsPerUnit. --overlay
draws a second trace over the first, dashed, both from their first row: two
runs of a tuning pass side by side.

Needs matplotlib (Debian: python3-matplotlib); without it, exits with 3.
Exits with 1 for a file that is not a trace.
"""

import argparse
import csv
import importlib
import sys
from dataclasses import dataclass, field
from pathlib import Path
from typing import Dict, List


@dataclass
class AxisTrace:
    name: str
    position: List[float] = field(default_factory=list)       # [units]
    follow_error: List[float] = field(default_factory=list)   # [counts]
    in_motion: List[int] = field(default_factory=list)
    sequence_id: List[int] = field(default_factory=list)


@dataclass
class Trace:
    time: List[float]
    axes: Dict[str, AxisTrace]
    armed: List[int] = field(default_factory=list)


NO_MATPLOTLIB = 3


def configured_counts_per_unit(config):
    """{axis: CountsPerUnit} of the file by trelkctl's check; raises RuntimeError without one."""
    from . import config_check

    program = config_check.find_trelkctl()
    if program is None:
        raise RuntimeError(f"cannot read {config}: trelkctl was not found (set {config_check.PROGRAM_VARIABLE})")
    check = config_check.check_configuration(config, program)
    if not check.loadable:
        raise RuntimeError(f"{config}: the library cannot load it ({'; '.join(check.findings[:1])})")
    return {axis.axis: axis.counts_per_unit for axis in check.axes}


def read_trace(path):
    """Reads a trace CSV as written by trelkctl trace. Of rows that share a time
    stamp only the last is kept: one instant has one position."""
    with open(path, newline="") as file:
        reader = csv.DictReader(file)
        columns = reader.fieldnames or []
        if "time_s" not in columns:
            raise ValueError(f"{path}: not a trelkctl trace (no time_s column)")
        names = [column[: -len("_position")] for column in columns if column.endswith("_position")]
        trace = Trace(time=[], axes={name: AxisTrace(name) for name in names})
        for row in reader:
            time = float(row["time_s"])
            if trace.time and time == trace.time[-1]:
                _drop_last(trace)
            trace.time.append(time)
            trace.armed.append(int(row.get("armed") or 0))
            for name, axis in trace.axes.items():
                axis.position.append(float(row[f"{name}_position"]))
                axis.follow_error.append(float(row[f"{name}_follow_error"]))
                axis.in_motion.append(int(row[f"{name}_in_motion"]))
                axis.sequence_id.append(int(row[f"{name}_sequence_id"]))
    return trace


def _drop_last(trace):
    trace.time.pop()
    trace.armed.pop()
    for axis in trace.axes.values():
        for values in (axis.position, axis.follow_error, axis.in_motion, axis.sequence_id):
            values.pop()


# The status is sampled when the exchange runs, not when the controller sent it:
# a difference over a few cycles instead of one keeps that jitter out of the curve.
VELOCITY_WINDOW = 0.05  # [s]


SECONDS_PER_MINUTE = 60.0


def velocity(time, position, window=VELOCITY_WINDOW):
    """Velocity [units/min] over the last window seconds before each row (0 at the first)."""
    result = [0.0]
    first = 0
    for index in range(1, len(position)):
        while first < index - 1 and time[index] - time[first + 1] >= window:
            first += 1
        elapsed = time[index] - time[first]
        result.append((position[index] - position[first]) / elapsed * SECONDS_PER_MINUTE if elapsed > 0
                      else result[-1])
    return result


def move_starts(time, axis):
    """Times at which the axis begins a motion: its motion bit rises, or a new
    sequence id takes over a motion already in progress."""
    starts = []
    for index in range(1, len(time)):
        rising = axis.in_motion[index] and not axis.in_motion[index - 1]
        takeover = (axis.sequence_id[index] != axis.sequence_id[index - 1] and axis.in_motion[index]
                    and axis.in_motion[index - 1])
        if rising or takeover:
            starts.append(time[index])
    return starts


def disarms(time, armed):
    """Times at which the controller is disarmed: the first row that shows it so after an armed one."""
    return [time[index] for index in range(1, len(time)) if armed[index - 1] and not armed[index]]


def commanded_position(axis, counts_per_unit):
    """The commanded position [units] each row implies: actual + following error / CountsPerUnit."""
    return [position + error / counts_per_unit for position, error in zip(axis.position, axis.follow_error)]


def _from_start(time):
    return [t - time[0] for t in time] if time else []


def _draw_overlay(panels, first, second, name_of_second):
    """The second trace over the first, dashed, both timed from their first row."""
    position_panel, velocity_panel, error_panel = panels
    time = _from_start(second.time)
    for name, axis in second.axes.items():
        label = f"{name} ({name_of_second})"
        line, = position_panel.plot(time, axis.position, linestyle="--", label=label)
        velocity_panel.plot(time, velocity(time, axis.position), linestyle="--", color=line.get_color(), label=label)
        error_panel.plot(time, axis.follow_error, linestyle="--", color=line.get_color(), label=label)


def _draw_commanded(position_panel, trace, counts_per_unit):
    colours = {line.get_label(): line.get_color() for line in position_panel.lines}
    for name, axis in trace.axes.items():
        if counts_per_unit.get(name):
            position_panel.plot(trace.time, commanded_position(axis, counts_per_unit[name]), linestyle=":",
                                linewidth=1.5, color=colours.get(name), label=f"{name} commanded")


def make_figure(trace, title=None, overlay=None, overlay_name="second", counts_per_unit=None):
    """The three panels as a matplotlib figure (not shown, not saved); with overlay a
    second Trace drawn over it (both timed from their first row), with counts_per_unit
    ({axis: CountsPerUnit}) each axis's commanded position."""
    if overlay is not None:
        trace = Trace(_from_start(trace.time), trace.axes, trace.armed)
    import matplotlib

    matplotlib.use("Agg")
    import matplotlib.pyplot as plt

    figure, panels = plt.subplots(3, 1, sharex=True, figsize=(9, 7.5), constrained_layout=True)
    position_panel, velocity_panel, error_panel = panels
    for name, axis in trace.axes.items():
        line, = position_panel.plot(trace.time, axis.position, label=name)
        velocity_panel.plot(trace.time, velocity(trace.time, axis.position), color=line.get_color(), label=name)
        error_panel.plot(trace.time, axis.follow_error, color=line.get_color(), label=name)
        for start in move_starts(trace.time, axis):
            for panel in panels:
                panel.axvline(start, color=line.get_color(), linestyle="--", linewidth=0.8, alpha=0.7)
            position_panel.annotate(f"{name} start", (start, 1.0), xycoords=("data", "axes fraction"),
                                    xytext=(3, -12), textcoords="offset points", fontsize=8,
                                    color=line.get_color())
    if counts_per_unit:
        _draw_commanded(position_panel, trace, counts_per_unit)
    if overlay is not None:
        _draw_overlay(panels, trace, overlay, overlay_name)
    for disarm in disarms(trace.time, trace.armed):
        for panel in panels:
            panel.axvline(disarm, color="red", linestyle=":", linewidth=1.2)
        position_panel.annotate("disarmed", (disarm, 1.0), xycoords=("data", "axes fraction"), xytext=(3, -24),
                                textcoords="offset points", fontsize=8, color="red")
    position_panel.set_ylabel("position [units]")
    velocity_panel.set_ylabel("velocity [units/min]")
    per_second = velocity_panel.secondary_yaxis(
        "right", functions=(lambda v: v / SECONDS_PER_MINUTE, lambda v: v * SECONDS_PER_MINUTE))
    per_second.set_ylabel("[units/s]")
    error_panel.set_ylabel("following error [counts]")
    error_panel.set_xlabel("time [s]")
    for panel in panels:
        panel.grid(True, alpha=0.3)
        panel.legend(loc="upper right", fontsize=8)
    position_panel.set_title(title or "trelkctl trace")
    return figure


def draw(trace, output, title=None, **options):
    import matplotlib.pyplot as plt

    drawn = make_figure(trace, title, **options)
    drawn.savefig(output, dpi=100)
    plt.close(drawn)


def main(arguments=None):
    parser = argparse.ArgumentParser(prog="python3 -m trelk.plot", description=__doc__.split("\n\n")[0])
    parser.add_argument("trace", help="CSV file written by trelkctl trace")
    parser.add_argument("-o", "--output", default="trace.png", help="picture to write (default trace.png)")
    parser.add_argument("--title", help="title above the panels")
    parser.add_argument("--config", help="the machine's configuration file: draw the commanded positions")
    parser.add_argument("--overlay", help="a second trace CSV to draw over the first, dashed")
    options = parser.parse_args(arguments)
    traces = []
    for path in [options.trace] + ([options.overlay] if options.overlay else []):
        try:
            traces.append(read_trace(path))
        except (OSError, ValueError, KeyError) as error:
            print(f"trelk.plot: {error}", file=sys.stderr)
            return 1
        if not traces[-1].time:
            print(f"trelk.plot: {path} has no rows", file=sys.stderr)
            return 1
    trace = traces[0]
    extra = {}
    if options.overlay:
        extra.update(overlay=traces[1], overlay_name=Path(options.overlay).stem)
    if options.config:
        try:
            extra["counts_per_unit"] = configured_counts_per_unit(options.config)
        except RuntimeError as error:
            print(f"trelk.plot: {error}", file=sys.stderr)
            return 1
    try:
        importlib.import_module("matplotlib")
    except ImportError:
        print("trelk.plot: matplotlib is not installed (Debian: apt-get install python3-matplotlib)",
              file=sys.stderr)
        return NO_MATPLOTLIB
    draw(trace, options.output, options.title, **extra)
    print(f"wrote {options.output} ({len(trace.time)} rows, axes {', '.join(trace.axes)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
