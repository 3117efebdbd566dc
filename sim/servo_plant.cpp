#include "sim/servo_plant.h"

#include <cmath>

#include "sim/motion.h"
#include "sim/servo_filter.h"

namespace trelk::sim {

namespace {
// Below this speed a coasting load has stopped, counts/s.
constexpr double STANDSTILL = 1e-3;
}  // namespace

ServoPlant::ServoPlant(const ServoPlantParameters& parameters, double position)
    : accelerationPerStep_(parameters.fullOutputAcceleration / FULL_OUTPUT),
      timeConstant_(parameters.frictionTimeConstant > 0 ? parameters.frictionTimeConstant : 0.1),
      decay_(std::exp(-MOTION_STEP_SECONDS / timeConstant_)),
      position_(position) {}

void ServoPlant::Step(std::int32_t output) {
    if (output == 0 && velocity_ == 0) return;
    // v' = a - v / tau with a constant over the period: v tends to a * tau.
    const double terminal = accelerationPerStep_ * output * timeConstant_;
    const double start = velocity_;
    velocity_ = terminal + (start - terminal) * decay_;
    position_ += terminal * MOTION_STEP_SECONDS + (start - terminal) * timeConstant_ * (1.0 - decay_);
    if (output == 0 && std::fabs(velocity_) < STANDSTILL) velocity_ = 0;
}

}  // namespace trelk::sim
