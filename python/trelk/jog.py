"""A jog: one axis runs towards a side while a block runs, and stops when it is left."""

from .errors import NoResponseError, ResultCode, SoftLimitError
from .status import AXIS_NAMES

MOVE_ABSOLUTE = 4
STOP_MARGIN = 5.0  # [s] beyond the braking time, for a slow link


def direction_sign(direction):
    """+1 or -1 for "+"/"-" (or a positive/negative number)."""
    if direction in ("+", "-"):
        return 1 if direction == "+" else -1
    if isinstance(direction, (int, float)) and not isinstance(direction, bool) and direction != 0:
        return 1 if direction > 0 else -1
    raise ValueError(f"jog direction {direction!r} is not '+' or '-'")


class Jog:
    """Made by Controller.jog(); entering starts the motion, leaving stops it."""

    def __init__(self, controller, index, direction, speed, accel, distance):
        self.controller = controller
        self.index = index
        self.sign = direction_sign(direction)
        self.speed = float(speed)
        self.accel = float(accel)
        self.distance = distance
        self.sequence_id = None

    def target(self):
        start = self.controller.position(self.index)
        limits = self.controller.soft_limits[self.index] if self.controller.soft_limits else None
        edge = None
        if limits is not None and limits.high is not None:
            edge = limits.units(limits.high if self.sign > 0 else limits.low)
        if self.distance is None:
            if edge is None:
                raise ValueError(f"{AXIS_NAMES[self.index]} has no soft limits: a jog of it needs a distance")
            target = edge
        else:
            target = start + self.sign * abs(float(self.distance))
            if edge is not None:
                target = min(target, edge) if self.sign > 0 else max(target, edge)
        if (target - start) * self.sign <= 0:
            raise SoftLimitError("zelCmdExecuteMove", f"{AXIS_NAMES[self.index]} stands at its soft limit on the "
                                 f"{'+' if self.sign > 0 else '-'} side; nothing was sent",
                                 "SoftLimitHi" if self.sign > 0 else "SoftLimitLo")
        return target

    def __enter__(self):
        controller = self.controller
        controller.raise_pending()
        target = self.target()
        controller._warn_beyond_maximum("jog", self.index, self.speed, self.accel)
        self.sequence_id = controller._send_move(self.index, target, self.speed, self.accel, MOVE_ABSOLUTE, target)
        return self

    def __exit__(self, exc_type, exc, traceback):
        try:
            self.stop()
        except Exception:
            if exc_type is None:
                raise
            # The block's own exception says more; the stop was tried.
        return False

    def stop(self):
        """Cancels the jog's motion (unless it ended already) and waits until the axis stands."""
        controller, index = self.controller, self.index
        if controller.api.in_motion(index):
            controller.api.cancel(index)
        braking = self.speed / 60.0 / self.accel if self.accel > 0 else 0.0
        if not controller.wait_until(lambda: not controller.api.in_motion(index), braking + STOP_MARGIN):
            raise NoResponseError(ResultCode.RESULT_NO_RESPONSE, "zelCmdCancelMove", None,
                                  f"{AXIS_NAMES[index]} did not come to a stop after the jog")
