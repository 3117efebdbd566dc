"""What the controller's refusal error codes mean, the table trelkctl prints them by
(tools/trelkctl/refusal_codes.cpp; a test holds the two together)."""

import re

REFUSALS = {
    100: "motion while the drives are disarmed",
    101: "axis number above 7",
    102: "the move's target lies beyond a soft limit",
    103: "motion towards an active limit switch",
    104: "speed or acceleration not above 0, or a value that is not a finite number",
    105: "move type other than 4 (absolute) or 2 (relative)",
    106: "homing mode the controller does not know",
    107: "homing on the home sensor while its switch is already active",
    108: "the axis is busy (homing while it moves, or a move while it homes)",
    109: "arm while the E-stop is active",
    110: "arm without an open session, or for another session",
    111: "configuration download while armed",
    112: "datagram of the wrong length for its command",
    113: "arm word other than 0 or 1",
    114: "motion after the controller's own link timeout, before its drives went off",
    315: "DAC voltage outside 0.00 V to 10.00 V",
}

_ERROR_CODE = re.compile(r"ErrorCode: \(([0-9A-Fa-f]+)\)")
_CANCEL_FAILED = "ERROR: Cancel Motion Failed."


def explain_refusal(notification):
    """"controller error 102: ..." for a refusal notification naming a documented code
    (hexadecimal in a cancel's), or None."""
    match = _ERROR_CODE.search(notification or "")
    if not match:
        return None
    try:
        code = int(match.group(1), 16 if notification.startswith(_CANCEL_FAILED) else 10)
    except ValueError:
        return None
    meaning = REFUSALS.get(code)
    return f"controller error {code}: {meaning}" if meaning else None
