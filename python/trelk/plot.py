"""Draws a trelkctl trace: position, velocity (from the position) and following
error over time, one panel each, every traced axis in each, move starts and
disarms marked.
Velocity is in units/min, the unit the commands take (units/s on the right).

    python3 -m trelk.plot trace.csv -o trace.png [--title TEXT]

Needs matplotlib (Debian: python3-matplotlib); without it, exits with 3.
Exits with 1 for a file that is not a trace.
"""

import argparse
import csv
import importlib
import sys
from dataclasses import dataclass, field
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


def make_figure(trace, title=None):
    """The three panels as a matplotlib figure (not shown, not saved)."""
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


def draw(trace, output, title=None):
    import matplotlib.pyplot as plt

    drawn = make_figure(trace, title)
    drawn.savefig(output, dpi=100)
    plt.close(drawn)


def main(arguments=None):
    parser = argparse.ArgumentParser(prog="python3 -m trelk.plot", description=__doc__.split("\n\n")[0])
    parser.add_argument("trace", help="CSV file written by trelkctl trace")
    parser.add_argument("-o", "--output", default="trace.png", help="picture to write (default trace.png)")
    parser.add_argument("--title", help="title above the panels")
    options = parser.parse_args(arguments)
    try:
        trace = read_trace(options.trace)
    except (OSError, ValueError, KeyError) as error:
        print(f"trelk.plot: {error}", file=sys.stderr)
        return 1
    if not trace.time:
        print(f"trelk.plot: {options.trace} has no rows", file=sys.stderr)
        return 1
    try:
        importlib.import_module("matplotlib")
    except ImportError:
        print("trelk.plot: matplotlib is not installed (Debian: apt-get install python3-matplotlib)",
              file=sys.stderr)
        return NO_MATPLOTLIB
    draw(trace, options.output, options.title)
    print(f"wrote {options.output} ({len(trace.time)} rows, axes {', '.join(trace.axes)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
