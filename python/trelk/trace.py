"""A status recorder writing what trelkctl trace writes: one CSV row per status
exchange, with the same columns and number formats (trelk.plot draws either)."""

from .status import AXIS_NAMES, axis_index

AXIS_COLUMNS = ("position", "follow_error", "moving", "in_motion", "sequence_id")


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
    """Made by Controller.trace(); records from entering the block until leaving it:
    first the status committed on entering (the state the block starts from), then the
    status of every exchange, in the exchange thread, the one that shows the controller
    disarming itself included. rows is the number of rows written."""

    def __init__(self, controller, path, axes="XYZ"):
        self.controller = controller
        self.path = path
        self.axes = parse_axes(axes)
        self.rows = 0
        self._file = None
        self._began = None
        self.error = None

    def __enter__(self):
        self._file = open(self.path, "w", newline="")
        self._file.write(header(self.axes) + "\n")
        self._file.flush()
        self.controller.observe_exchanges(self._record)
        return self

    def __exit__(self, exc_type, exc, traceback):
        self.controller.stop_observing(self._record)
        self._file.close()
        if self.error is not None and exc_type is None:
            raise self.error
        return False

    def _record(self, at):
        # Time counts from the exchange of the first row, so no two rows share one.
        if self.error is not None:
            return
        self._began = at if self._began is None else self._began
        try:
            self._file.write(row(self.controller.status(), at - self._began, self.axes) + "\n")
            self._file.flush()
            self.rows += 1
        except Exception as error:  # raised when the block is left; the exchange goes on
            self.error = error
