"""Each axis's soft limits as the configuration file gives them to the controller.

Read from the XML the Controller loads, by the library's own rules: the root
element TRELKConfig (any case), the first child of each name (a namespace prefix
left out), an element's text with surrounding white space removed, numbers read
up to the first character that does not fit (no digits: 0), an empty or missing
element its default. Soft limits count only with <SoftLimitEnable>1; they are
counts, so a target in units becomes counts by CountsPerUnit (0 counts as 1).
"""

import math
import re
import struct
import xml.etree.ElementTree as ElementTree
from dataclasses import dataclass
from typing import Optional, Tuple

from .status import AXIS_NAMES

INT32_MIN, INT32_MAX = -(2 ** 31), 2 ** 31 - 1
_INTEGER = re.compile(r"[ \t\n\v\f\r]*([+-]?)([0-9]*)")
_DECIMAL = re.compile(r"[ \t\n\v\f\r]*([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)")
_SPACE = " \t\n\v\f\r"


@dataclass(frozen=True)
class AxisSoftLimits:
    axis: str
    counts_per_unit: float
    low: Optional[int]   # [counts]; None: soft limits are off
    high: Optional[int]

    def counts(self, position):
        """A position [units] as the controller's counts (the move travels as a 32-bit float)."""
        try:
            single = struct.unpack("f", struct.pack("f", position))[0]
        except OverflowError:
            single = position
        counts = single * self.counts_per_unit
        return round(counts) if math.isfinite(counts) else counts

    def units(self, counts):
        return counts / self.counts_per_unit

    def beyond(self, position):
        """("SoftLimitHi"|"SoftLimitLo", limit [counts]) the position lies beyond, or None."""
        if self.high is None:
            return None
        counts = self.counts(position)
        if counts > self.high:
            return "SoftLimitHi", self.high
        if counts < self.low:
            return "SoftLimitLo", self.low
        return None

    def at(self, position, tolerance_counts):
        """The limit ("SoftLimitHi"|"SoftLimitLo", counts) position stands at, or None."""
        if self.high is None:
            return None
        counts = position * self.counts_per_unit
        for name, limit in (("SoftLimitHi", self.high), ("SoftLimitLo", self.low)):
            if abs(counts - limit) <= tolerance_counts:
                return name, limit
        return None

    def describe(self, name, limit):
        side = "high" if name == "SoftLimitHi" else "low"
        return f"the {side} soft limit of {self.axis} at {self.units(limit):.4f} units ({name} {limit} counts)"


def parse_int(text):
    sign, digits = _INTEGER.match(text).groups()
    value = int(digits) if digits else 0
    value = -value if sign == "-" else value
    return max(INT32_MIN, min(INT32_MAX, value))


def parse_float(text):
    match = _DECIMAL.match(text)
    if not match:
        return 0.0
    value = float(match.group(1))
    try:
        return struct.unpack("f", struct.pack("f", value))[0]
    except OverflowError:
        return value  # beyond the float range: no usable scale


def _local(tag):
    return tag.rsplit("}", 1)[-1].split(":")[-1] if isinstance(tag, str) else None


def _child(element, name):
    if element is None:
        return None
    return next((child for child in element if _local(child.tag) == name), None)


def _text(element):
    return "".join(element.itertext()).strip(_SPACE) if element is not None else ""


def read_soft_limits(path) -> Optional[Tuple[AxisSoftLimits, ...]]:
    """The eight axes' soft limits, X first; None when the file cannot be read here."""
    try:
        root = ElementTree.parse(path).getroot()
    except (OSError, ElementTree.ParseError):
        return None
    if (_local(root.tag) or "").lower() != "trelkconfig":
        return None
    axes = []
    for name in AXIS_NAMES:
        axis = _child(root, f"{name}-Axis")
        limits = _child(axis, "Limits")

        def number(element, parse, default):
            text = _text(element)
            return parse(text) if text else default

        counts_per_unit = number(_child(axis, "CountsPerUnit"), parse_float, 0.0) or 1.0
        enabled = number(_child(limits, "SoftLimitEnable"), parse_int, 0) == 1
        high = number(_child(limits, "SoftLimitHi"), parse_int, 0)
        low = number(_child(limits, "SoftLimitLo"), parse_int, 0)
        usable = enabled and math.isfinite(counts_per_unit)
        axes.append(AxisSoftLimits(name, counts_per_unit, low if usable else None, high if usable else None))
    return tuple(axes)
