"""The controller's state as the last committed status reply shows it."""

from dataclasses import dataclass, field
from typing import Dict, Optional, Tuple

from .errors import InvalidAxisError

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
            raise InvalidAxisError(f"axis {axis!r} is not one of X Y Z A B C D E or 0-7")
    if isinstance(axis, bool) or not isinstance(axis, int) or not 0 <= axis < AXIS_COUNT:
        raise InvalidAxisError(f"axis {axis!r} is not one of X Y Z A B C D E or 0-7")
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


NO_REPLY_YET = 0xFFFFFFFF


@dataclass(frozen=True)
class LinkStatistics:
    """How healthy the link is (zelStatusGetLinkStatistics). The counts up to
    newest_reply_age_ms start from zero with each connection; link_timeouts and
    reconnections count since the library was initialised."""

    status_requests_sent: int
    replies_committed: int        # status replies taken in as the status
    passed_over_foreign_sender: int
    passed_over_short: int
    passed_over_wrong_code: int
    passed_over_wrong_session: int
    passed_over_empty_or_oversized: int
    acknowledgements_taken: int
    refusals: int
    no_responses: int
    round_trips_measured: int
    round_trip_min_us: int        # from a status request sent to its reply taken in; 0 while none measured
    round_trip_mean_us: int
    round_trip_max_us: int
    newest_reply_age_ms: Optional[int]  # None: no reply yet on this connection
    link_timeouts: int
    reconnections: int

    @property
    def passed_over(self):
        """Every datagram passed over, whatever the reason."""
        return (self.passed_over_foreign_sender + self.passed_over_short + self.passed_over_wrong_code
                + self.passed_over_wrong_session + self.passed_over_empty_or_oversized)

    @classmethod
    def from_struct(cls, s):
        return cls(
            status_requests_sent=s.statusRequestsSent,
            replies_committed=s.repliesCommitted,
            passed_over_foreign_sender=s.passedOverForeignSender,
            passed_over_short=s.passedOverShort,
            passed_over_wrong_code=s.passedOverWrongCode,
            passed_over_wrong_session=s.passedOverWrongSession,
            passed_over_empty_or_oversized=s.passedOverEmptyOrOversized,
            acknowledgements_taken=s.acknowledgementsTaken,
            refusals=s.refusals,
            no_responses=s.noResponses,
            round_trips_measured=s.roundTripsMeasured,
            round_trip_min_us=s.roundTripMinMicroseconds,
            round_trip_mean_us=s.roundTripMeanMicroseconds,
            round_trip_max_us=s.roundTripMaxMicroseconds,
            newest_reply_age_ms=None if s.newestReplyAgeMilliseconds == NO_REPLY_YET else s.newestReplyAgeMilliseconds,
            link_timeouts=s.linkTimeouts,
            reconnections=s.reconnections,
        )
