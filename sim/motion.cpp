#include "sim/motion.h"

#include <algorithm>
#include <cmath>

namespace trelk::sim {

bool HomeSwitch::ActiveAt(double position) const {
    return forcedActive || (placed && std::fabs(position - center) <= halfWidth);
}

bool HomeSwitch::ActiveWithin(double from, double to) const {
    if (forcedActive) return true;
    if (!placed) return false;
    const double low = std::min(from, to);
    const double high = std::max(from, to);
    return high >= center - halfWidth && low <= center + halfWidth;
}

void AxisMotion::SetPosition(double counts) {
    position_ = counts;
    if (mode_ == Mode::Idle) target_ = counts;
}

void AxisMotion::MoveTo(double target, double speed, double acceleration) {
    target_ = target;
    speed_ = speed;
    acceleration_ = acceleration;
    mode_ = target == position_ && velocity_ == 0 ? Mode::Idle : Mode::Move;
}

void AxisMotion::Stop() {
    if (mode_ == Mode::Idle) return;
    mode_ = Mode::Stop;
}

void AxisMotion::Halt() {
    mode_ = Mode::Idle;
    velocity_ = 0;
    target_ = position_;
}

void AxisMotion::StartHoming(const HomingPlan& plan, double speed, double acceleration) {
    homing_ = plan;
    speed_ = speed;
    acceleration_ = acceleration;
    switchFound_ = false;
    mode_ = Mode::Homing;
}

void AxisMotion::Accelerate(double wantedVelocity) {
    const double change = acceleration_ * MOTION_STEP_SECONDS;
    velocity_ += std::clamp(wantedVelocity - velocity_, -change, change);
}

bool AxisMotion::Step(const HomeSwitch& homeSwitch) {
    switch (mode_) {
    case Mode::Idle:
        return false;
    case Mode::Move: {
        const double left = target_ - position_;
        const double direction = left > 0 ? 1.0 : -1.0;
        // The fastest speed from which the axis can still stop on the target.
        const double braking = std::sqrt(2.0 * acceleration_ * std::fabs(left));
        Accelerate(direction * std::min(speed_, braking));
        const double next = position_ + velocity_ * MOTION_STEP_SECONDS;
        if (left == 0 || (direction > 0 ? next >= target_ : next <= target_)) {
            position_ = target_;
            velocity_ = 0;
            mode_ = Mode::Idle;
        } else {
            position_ = next;
        }
        return false;
    }
    case Mode::Stop:
        Accelerate(0);
        position_ += velocity_ * MOTION_STEP_SECONDS;
        if (velocity_ == 0) Halt();
        return false;
    case Mode::Homing:
        return StepHoming(homeSwitch);
    }
    return false;
}

bool AxisMotion::StepHoming(const HomeSwitch& homeSwitch) {
    Accelerate(homing_.direction * speed_);
    const double from = position_;
    const double to = position_ + velocity_ * MOTION_STEP_SECONDS;
    position_ = to;
    if (homing_.useSensor && !switchFound_) {
        if (!homeSwitch.ActiveWithin(from, to)) return false;
        switchFound_ = true;
        if (homing_.useIndex) return false;  // home is the next index pulse after the switch
        position_ = homing_.homePosition;
        Halt();
        return true;
    }
    if (homing_.useIndex) {
        // An index pulse lies on every multiple of the spacing that this step crossed.
        if (std::floor(from / INDEX_PULSE_SPACING) == std::floor(to / INDEX_PULSE_SPACING)) return false;
        position_ = homing_.homePosition;
        Halt();
        return true;
    }
    return false;
}

}  // namespace trelk::sim
