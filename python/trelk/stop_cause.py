"""Why a move ended away from its target, from the status, in trelkctl's words
(a test runs the same cases through both): a following-error trip, the limit
switch the axis ran into, a disarm, a pass beyond the target, a soft limit, a
servo not in position within its deadband."""

from .status import AXIS_COUNT, AXIS_NAMES

FIRST_INPUT_PORT = 11
INPUTS_PER_PORT = 16


def tripped_axes(api, configuration):
    """'A (following error 65 counts, MaxError_F 20)' for each axis whose trip the status shows; '' for none."""
    bits = api.follow_error_bits()
    names = []
    for index in range(AXIS_COUNT):
        if (bits >> index) & 1:
            limit = configuration[index].max_error_f if configuration else "?"
            names.append(f"{AXIS_NAMES[index]} (following error {api.follow_error(index):.0f} counts, "
                         f"MaxError_F {limit})")
    return " and ".join(names)


def facing_switch(api, axis_configuration, start, target):
    """'its high limit switch (input 3) is active' when the switch the axis runs towards is; '' otherwise."""
    if axis_configuration is None:
        return ""
    upwards = target > start
    switch = axis_configuration.limit_switch_high if upwards else axis_configuration.limit_switch_low
    if switch is None:
        return ""
    on = api.input(FIRST_INPUT_PORT + switch.input // INPUTS_PER_PORT, switch.input % INPUTS_PER_PORT)
    if on == switch.active_low:
        return ""
    return f"its {'high' if upwards else 'low'} limit switch (input {switch.input}) is active"


def why_disarmed(api, configuration, index, start, target, switch_active_at_start=False):
    """Why the controller disarmed by itself during the move; '' when the status does not show it.
    A switch that read active before the move started (an input at its idle level, a switch
    wired for the other polarity) did not stop it, and is not named."""
    tripped = tripped_axes(api, configuration)
    if tripped:
        return "the following-error trip of " + tripped
    if switch_active_at_start:
        return ""
    return facing_switch(api, configuration[index] if configuration else None, start, target)


def why_short(api, configuration, soft_limits, index, start, target, position, tolerance_counts,
              switch_active_at_start=False):
    """Why the move reported done at position is short of target, and the soft limit it met (or None)."""
    axis = configuration[index] if configuration else None
    follow_error = api.follow_error(index)
    tripped = tripped_axes(api, configuration)
    if tripped:
        return "the controller disarmed on the following-error trip of " + tripped, None
    facing = "" if switch_active_at_start else facing_switch(api, axis, start, target)
    if not api.armed():
        return ("the controller disarmed: " + facing if facing else
                "the controller disarmed during the move (an E-stop, or another axis's trip)"), None
    if (position - target) * (target - start) > 0:
        return f"it went past its target: an overshoot or a runaway (following error {follow_error:.0f} counts)", None
    at = soft_limits.at(position, tolerance_counts) if soft_limits else None
    if at:
        return f"it stopped at {soft_limits.describe(*at)}", at[0]
    if facing:
        return "it was stopped short: " + facing, None
    if axis is not None and axis.output == "DAC":
        return (f"the servo is not in position within its deadband: following error {follow_error:.0f} counts "
                f"(Deadband {axis.deadband})"), None
    return "it was stopped short (cancelled, a limit switch, or by the controller)", None
