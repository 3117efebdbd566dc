"""What trelkctl's configuration check says of a file, for the Controller that loads it.

The check is trelkctl's own (trelkctl check-config --json): the findings a file
the library loads without a word deserves (a misspelt element, a number it reads
otherwise, a servo without a following-error trip, crossed limit switches) and
each axis's limits as the library downloads them. The binding runs it rather
than reading the file by rules of its own.

trelkctl is looked for in this order: $TRELKCTL, beside the library (the build
tree's tools/trelkctl, an installed tree's bin/trelkctl), then PATH.
"""

import json
import os
import shutil
import subprocess
import sys
from dataclasses import dataclass
from pathlib import Path
from typing import Optional, Tuple

PROGRAM_VARIABLE = "TRELKCTL"
CHECK_TIMEOUT = 30.0  # [s] the check of a file of millions of elements takes about a second
FINDINGS_IN_WARNING = 10


@dataclass(frozen=True)
class LimitSwitch:
    input: int
    active_low: bool


@dataclass(frozen=True)
class AxisConfiguration:
    """One axis as the library downloads it."""

    axis: str
    present: bool               # the file has the axis's element
    counts_per_unit: float
    max_velocity: float         # [units/s]; 0: none configured
    max_acceleration: float     # [units/s^2]; 0: none configured
    soft_limits: Optional[Tuple[float, float]]  # (low, high) [counts], or None when off
    output: str                 # "STEPPER", "DAC", "ECAT" or "none"
    max_error_f: int            # [counts]; 0: no following-error trip
    deadband: int               # [counts]
    limit_switch_high: Optional[LimitSwitch]
    limit_switch_low: Optional[LimitSwitch]


@dataclass(frozen=True)
class ConfigurationCheck:
    path: str
    loadable: bool
    finding_count: int
    findings: Tuple[str, ...]   # "line 12: X-Axis/P: ..." (the first hundred)
    axes: Tuple[AxisConfiguration, ...]  # X first; empty when the library cannot load the file


def _executable(name):
    return name + ".exe" if sys.platform.startswith("win") else name


def find_trelkctl(library_path=None, environment=None):
    """The trelkctl program to run, or None."""
    environment = os.environ if environment is None else environment
    if environment.get(PROGRAM_VARIABLE):
        return environment[PROGRAM_VARIABLE]
    name = _executable("trelkctl")
    if library_path and os.path.sep in str(library_path):
        directory = Path(library_path).resolve().parent
        # The build tree, a Windows tree (beside the DLL), an installed tree (lib/ or lib/<triplet>/).
        for candidate in (directory / "tools" / name, directory / name, directory.parent / "bin" / name,
                          directory.parent.parent / "bin" / name):
            if candidate.is_file():
                return str(candidate)
    return shutil.which(name)


def _switch(entry):
    return LimitSwitch(entry["input"], entry["active_low"]) if entry else None


def _axis(entry):
    limits = entry["soft_limits"]
    return AxisConfiguration(entry["axis"], entry["present"], entry["counts_per_unit"], entry["max_velocity"],
                             entry["max_acceleration"], (limits["low"], limits["high"]) if limits else None,
                             entry["output"], entry["max_error_f"], entry["deadband"],
                             _switch(entry["limit_switch_high"]), _switch(entry["limit_switch_low"]))


def _finding(entry):
    place = f"line {entry['line']}: " if entry["line"] > 0 else ""
    where = f"{entry['where']}: " if entry["where"] != "" else ""
    return place + where + entry["text"]


def check_configuration(path, program):
    """Runs trelkctl check-config --json on the file; raises RuntimeError when it gives no report."""
    try:
        result = subprocess.run([program, "check-config", "--json", str(path)], capture_output=True, text=True,
                                timeout=CHECK_TIMEOUT, stdin=subprocess.DEVNULL)
        report = json.loads(result.stdout)
    except (OSError, subprocess.TimeoutExpired, ValueError) as error:
        raise RuntimeError(f"{program} check-config gave no report: {error}") from None
    path_text = str(path)
    findings = tuple(_finding(dict(entry, where="" if entry["where"] == path_text else entry["where"]))
                     for entry in report["findings"])
    return ConfigurationCheck(path_text, report["loadable"], report["finding_count"], findings,
                              tuple(_axis(entry) for entry in report["axes"]))


def warning_text(check):
    """One warning for all the findings: their count and the first few; None when there are none."""
    if check.finding_count == 0:
        return None
    count = check.finding_count
    shown = check.findings[:FINDINGS_IN_WARNING]
    text = f"the configuration file '{check.path}' has {count} finding{'s' if count != 1 else ''}:\n  " + \
        "\n  ".join(shown)
    if count > len(shown):
        text += f"\n  ... and {count - len(shown)} more"
    return text + f"\nsee trelkctl check-config '{check.path}'"
