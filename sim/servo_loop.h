#pragma once
// One servo axis: the filter and the load it drives, stepped once per servo
// period. The encoder reads the load's position in whole counts; the filter
// acts on the profile's position (the command) minus that reading.
#include <cstdint>

#include "sim/servo_filter.h"
#include "sim/servo_plant.h"

namespace trelk::sim {

class ServoLoop {
public:
    // After the profile has ended, the axis counts as in position once its error has
    // stayed within the deadband (0: on the count) for this many periods, and at the
    // latest this many periods after.
    static constexpr int IN_POSITION_PERIODS = 10;
    static constexpr int SETTLE_PERIODS_MAX = 500;

    ServoLoop(const ServoFilterRecord& record, const ServoPlantParameters& plant, double position);

    // One period with the drive on. `commandStep` is how far the command moved in it.
    void Drive(double command, double commandStep, bool profileMoving);
    // The drive goes off: no output, nothing left to settle. The error of the last
    // period with the drive on stays for the status to show (why it tripped, if it did).
    void Release();
    // One period with the drive off: the load coasts to a stop.
    void Coast() { plant_.Step(0); }
    // The drive comes on: the filter forgets, the axis holds where it is.
    void Engage();
    void Shift(double counts) { plant_.Shift(counts); }

    double Position() const { return plant_.Position(); }
    std::int32_t EncoderCounts() const;
    double FollowError() const { return followError_; }  // of the last period, counts
    std::int32_t Output() const { return output_; }
    // Not in position yet after the profile ended.
    bool Settling() const { return settleLeft_ > 0; }
    // Anything left to compute with the drive off.
    bool Coasting() const { return !plant_.AtRest(); }
    std::int32_t FollowErrorLimit() const { return followErrorLimit_; }

private:
    ServoFilter filter_;
    ServoPlant plant_;
    double window_;
    std::int32_t followErrorLimit_;
    double followError_ = 0;
    std::int32_t output_ = 0;
    int settleLeft_ = 0;  // periods until the axis counts as in position regardless
    int inWindow_ = 0;
};

}  // namespace trelk::sim
