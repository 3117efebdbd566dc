"""A status recorder writing what trelkctl trace writes: one CSV row per status
exchange, with the same columns and number formats (trelk.plot draws either)."""

import threading

from .status import AXIS_NAMES, axis_index

AXIS_COLUMNS = ("position", "follow_error", "moving", "in_motion", "sequence_id")
ROW_WAIT = 1.0  # [s] for the next exchange before looking again whether to stop


def header(axes):
    """time_s,armed,<A>_position,...,inputs_low,inputs_high,outputs"""
    columns = ["time_s", "armed"]
    for index in axes:
        columns += [f"{AXIS_NAMES[index]}_{column}" for column in AXIS_COLUMNS]
    return ",".join(columns + ["inputs_low", "inputs_high", "outputs"])


def row(status, elapsed, axes):
    """One row: the numbers formatted as trelkctl formats them."""
    cells = ["%.4f" % elapsed, "1" if status.armed else "0"]
    for index in axes:
        axis = status.axes[index]
        cells += ["%.6f" % axis.position, "%.0f" % axis.follow_error, "%d" % axis.moving, "%d" % axis.in_motion,
                  "%d" % axis.sequence_id]
    inputs_low = status.inputs[11] | status.inputs[12] << 16
    inputs_high = status.inputs[13] | status.inputs[14] << 16
    outputs = status.outputs[11] | status.outputs[12] << 8 | status.outputs[13] << 16 | status.outputs[14] << 24
    cells += ["0x%08X" % inputs_low, "0x%08X" % inputs_high, "0x%08X" % outputs]
    return ",".join(cells)


def parse_axes(axes):
    """Axis indices from "X,Z", "XZ" or a sequence of letters or numbers; each once."""
    if isinstance(axes, str):
        axes = [part for part in axes.replace(",", " ").split()] if "," in axes or " " in axes else list(axes)
    indices = [axis_index(axis) for axis in axes]
    if not indices or len(set(indices)) != len(indices):
        raise ValueError(f"trace axes {axes!r}: name each axis once, at least one")
    return indices


class StatusRecorder:
    """Made by Controller.trace(); records from entering the block until leaving it.
    rows is the number of rows written."""

    def __init__(self, controller, path, axes="XYZ"):
        self.controller = controller
        self.path = path
        self.axes = parse_axes(axes)
        self.rows = 0
        self._stop = threading.Event()
        self._thread = None
        self._file = None
        self.error = None

    def __enter__(self):
        self._file = open(self.path, "w", newline="")
        self._file.write(header(self.axes) + "\n")
        self._file.flush()
        seen, _ = self.controller.exchange_stamp()
        self._thread = threading.Thread(target=self._record, args=(seen,), name="trelk-trace", daemon=True)
        self._thread.start()
        return self

    def __exit__(self, exc_type, exc, traceback):
        self._stop.set()
        self._thread.join()
        self._file.close()
        if self.error is not None and exc_type is None:
            raise self.error
        return False

    def _record(self, seen):
        # A row per exchange taken in; time counts from the first row's exchange, so no two rows share one.
        began = None
        try:
            while not self._stop.is_set():
                count, at = self.controller.wait_for_exchange(seen, ROW_WAIT)
                if count <= seen or self._stop.is_set():
                    self._stop.wait(0.05)  # no exchange (the link is gone): look again soon
                    continue
                seen = count
                began = at if began is None else began
                status = self.controller.status()
                self._file.write(row(status, at - began, self.axes) + "\n")
                self._file.flush()
                self.rows += 1
        except Exception as error:  # raised when the block is left
            self.error = error
