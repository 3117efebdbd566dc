"""The controller's state as the last committed status reply shows it."""

from dataclasses import dataclass, field
from typing import Dict, Tuple

AXIS_NAMES = "XYZABCDE"
AXIS_COUNT = 8
ENCODER_CHANNELS = 16
PORTS = (11, 12, 13, 14)
INPUT_BITS = 16
OUTPUT_BITS = 8


def axis_index(axis):
    """0-7 for an axis given as its letter X Y Z A B C D E (any case) or its number."""
    if isinstance(axis, str):
        letter = axis.strip().upper()
        if len(letter) == 1 and letter in AXIS_NAMES:
            return AXIS_NAMES.index(letter)
        if letter.isdigit():
            axis = int(letter)
        else:
            raise ValueError(f"axis {axis!r} is not one of X Y Z A B C D E or 0-7")
    if isinstance(axis, bool) or not isinstance(axis, int) or not 0 <= axis < AXIS_COUNT:
        raise ValueError(f"axis {axis!r} is not one of X Y Z A B C D E or 0-7")
    return axis


@dataclass(frozen=True)
class AxisStatus:
    name: str               # "X" .. "E"
    position: float         # [units]: counts / CountsPerUnit
    in_motion: bool         # the controller reports the axis's motion in progress
    moving: bool            # the position changed by more than 4 counts between the last two replies
    sequence_id: int        # id of the axis's current or last motion
    home_found: bool
    follow_error: float     # [counts]


@dataclass(frozen=True)
class Status:
    serial: str                          # lower-case hexadecimal
    armed: bool
    follow_error_bits: int               # following-error limit exceeded, bit i = axis i
    axes: Tuple[AxisStatus, ...]         # eight, X first
    inputs: Dict[int, int] = field(default_factory=dict)   # port 11-14 -> 16 input bits, bit b = input b
    outputs: Dict[int, int] = field(default_factory=dict)  # port 11-14 -> 8 output bits as the controller reports them
    encoders: Tuple[int, ...] = ()       # sixteen raw counts

    def axis(self, axis):
        """The AxisStatus of an axis given by letter or number."""
        return self.axes[axis_index(axis)]

    def input(self, port, bit):
        return bool(self.inputs[port] >> bit & 1)

    def output(self, port, bit):
        return bool(self.outputs[port] >> bit & 1)
