#pragma once
// What a servo drive moves: a load with inertia and viscous friction, driven by
// the drive's output (DAC steps; the drive's limit is the DAC's full scale). One
// servo period at a time, with the output held over the period and integrated
// exactly, so that it behaves the same at any gain.
#include <cstdint>

namespace trelk::sim {

struct ServoPlantParameters {
    // Acceleration at full output with the load at rest, counts/s^2.
    double fullOutputAcceleration = 1.0e6;
    // Viscous friction: without drive, the speed falls to 1/e in this time, seconds.
    double frictionTimeConstant = 0.1;
};

class ServoPlant {
public:
    ServoPlant(const ServoPlantParameters& parameters, double position);

    // One servo period with `output` on the drive (0: drive off, the load coasts).
    void Step(std::int32_t output);
    // The position is taken to be elsewhere (homing, a set position): the load stays put.
    void Shift(double counts) { position_ += counts; }

    double Position() const { return position_; }
    double Velocity() const { return velocity_; }  // counts/s
    bool AtRest() const { return velocity_ == 0; }

private:
    double accelerationPerStep_;  // counts/s^2 per DAC step
    double timeConstant_;
    double decay_;                // speed left after one period without drive
    double position_;
    double velocity_ = 0;
};

}  // namespace trelk::sim
