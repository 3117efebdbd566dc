#pragma once
// The servo filter of one axis, as its downloaded servo filter record sets it:
// once per servo period it turns the following error into the drive output.
// The scaling of the record's integers is the controller's (sim/README.md,
// "Servo axes"): the output is in DAC steps, ±32767 for ±10 V.
#include <cstdint>
#include <vector>

namespace trelk::sim {

// The drive output at full scale, +10 V; -FULL_OUTPUT is -10 V.
inline constexpr std::int32_t FULL_OUTPUT = 32767;

struct ServoFilterRecord {
    std::int32_t p = 0, i = 0, d = 0;
    std::int32_t deadband = 0;
    std::int32_t integratorLimit = 0;  // MaxError_I
    std::int32_t offset = 0;
    std::int32_t velocityFeedForward = 0;
    std::int32_t lowPass = 0;
    std::int32_t followErrorLimit = 0;  // MaxError_F: a limit, not a term of the filter

    static ServoFilterRecord Decode(const std::vector<std::uint8_t>& record);
    // No term of the filter set (the following-error limit aside): the axis follows its profile exactly.
    bool AllZero() const;
};

class ServoFilter {
public:
    // Fractions of a DAC step per unit of each term.
    static constexpr double P_SCALE = 1.0 / 16;      // per count of error
    static constexpr double I_SCALE = 1.0 / 256;     // per count of error summed over the periods
    static constexpr double D_SCALE = 1.0;           // per count of change of the error in one period
    static constexpr double VFF_SCALE = 1.0 / 16;    // per count the command moves in one period
    static constexpr std::int32_t LOW_PASS_MAX = 255;

    explicit ServoFilter(const ServoFilterRecord& record);

    // One servo period. `error` is command minus measured position in counts,
    // `commandStep` how far the command moved in this period. Returns the output.
    std::int32_t Update(double error, double commandStep);
    // Drive switched on: no memory of an earlier error.
    void Reset();

private:
    ServoFilterRecord record_;
    double lowPassPole_;
    double errorSum_ = 0;
    double previousError_ = 0;
    double filtered_ = 0;
};

}  // namespace trelk::sim
