#include "sim/servo_loop.h"

#include <algorithm>
#include <cmath>

namespace trelk::sim {

ServoLoop::ServoLoop(const ServoFilterRecord& record, const ServoPlantParameters& plant, double position)
    : filter_(record),
      plant_(plant, position),
      window_(std::max(0.0, static_cast<double>(record.deadband))),
      followErrorLimit_(record.followErrorLimit) {}

std::int32_t ServoLoop::EncoderCounts() const {
    const double counts = std::round(plant_.Position());
    return static_cast<std::int32_t>(std::clamp(counts, -2147483648.0, 2147483647.0));
}

void ServoLoop::Drive(double command, double commandStep, bool profileMoving) {
    // The output computed in the last period drives the load through this one; then the
    // encoder is read and the output for the next period computed.
    plant_.Step(output_);
    followError_ = command - EncoderCounts();
    output_ = filter_.Update(followError_, commandStep);
    if (profileMoving) {
        settleLeft_ = SETTLE_PERIODS_MAX;
        inWindow_ = 0;
        return;
    }
    if (settleLeft_ == 0) return;
    inWindow_ = std::fabs(followError_) <= window_ ? inWindow_ + 1 : 0;
    settleLeft_ = inWindow_ >= IN_POSITION_PERIODS ? 0 : settleLeft_ - 1;
}

void ServoLoop::Release() {
    output_ = 0;
    settleLeft_ = 0;
    inWindow_ = 0;
}

void ServoLoop::Engage() {
    Release();
    followError_ = 0;
    filter_.Reset();
}

}  // namespace trelk::sim
