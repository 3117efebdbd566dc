#include "sim/motion.h"

#include <algorithm>
#include <cmath>

namespace trelk::sim {

namespace {
// The root of v^2 + a*s*v = 2*a*d (v: the speed at the end of a step of length s
// from which braking at a stops within d). Written as 2ad / ((as + sqrt(a^2 s^2 + 8ad)) / 2),
// with sqrt(a) taken out, so that no difference of two nearly equal terms is formed
// (for a large a, sqrt(a^2 s^2 + 8ad) - as cancels to 0 and the axis never moves)
// and nothing squares a to beyond the double's range.
double BrakingSpeed(double acceleration, double step, double distance) {
    if (distance <= 0) return 0;
    const double root = std::sqrt(acceleration);
    return 4 * root * distance / (root * step + std::sqrt(acceleration * step * step + 8 * distance));
}
}  // namespace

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
    homingStart_ = position_;
    speed_ = speed;
    acceleration_ = acceleration;
    switchFound_ = false;
    mode_ = Mode::Homing;
}

double AxisMotion::Advance(double wantedVelocity) {
    const double change = acceleration_ * MOTION_STEP_SECONDS;
    const double before = velocity_;
    velocity_ += std::clamp(wantedVelocity - velocity_, -change, change);
    // Constant acceleration within the step: the mean velocity gives the travel.
    return position_ + 0.5 * (before + velocity_) * MOTION_STEP_SECONDS;
}

int AxisMotion::Direction() const {
    if (velocity_ != 0) return velocity_ > 0 ? 1 : -1;
    if (mode_ == Mode::Move) return target_ > position_ ? 1 : (target_ < position_ ? -1 : 0);
    if (mode_ == Mode::Homing) return homing_.direction;
    return 0;
}

bool AxisMotion::Step(const HomeSwitch& homeSwitch) {
    switch (mode_) {
    case Mode::Idle:
        return false;
    case Mode::Move: {
        const double left = target_ - position_;
        const double direction = left > 0 ? 1.0 : -1.0;
        const double distance = std::fabs(left);
        const double along = velocity_ * direction;  // velocity towards the target
        // The highest speed at the end of this step from which the axis still
        // stops on the target: v^2 = 2a * (distance left after this step).
        const double step = MOTION_STEP_SECONDS;
        const double after = std::max(0.0, distance - along * step / 2);
        const double braking = BrakingSpeed(acceleration_, step, after);
        const double next = Advance(direction * std::min(speed_, braking));
        // Arriving (or a final step that would pass the target) ends the move on it.
        if (distance == 0 || (direction > 0 ? next >= target_ - 1e-9 : next <= target_ + 1e-9)) {
            position_ = target_;
            velocity_ = 0;
            mode_ = Mode::Idle;
        } else {
            position_ = next;
        }
        return false;
    }
    case Mode::Stop:
        position_ = Advance(0);
        if (velocity_ == 0) Halt();
        return false;
    case Mode::Homing:
        return StepHoming(homeSwitch);
    }
    return false;
}

bool AxisMotion::StepHoming(const HomeSwitch& homeSwitch) {
    const double from = position_;
    const double to = Advance(homing_.direction * speed_);
    position_ = to;
    if (homing_.useSensor && !switchFound_) {
        const bool travelled =
            homeSwitch.travelToSwitch > 0 && std::fabs(to - homingStart_) >= homeSwitch.travelToSwitch;
        if (!travelled && !homeSwitch.ActiveWithin(from, to)) return false;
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
