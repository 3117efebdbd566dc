/*
 * Turns the platform's counter into milliseconds or microseconds, with 0 when no frequency can be
 * had.
 */
#include "base/millisecond_clock.h"

#include "base/controller_state.h"
#include "platform/clock.h"

namespace trelk {

std::uint32_t MillisecondClock(double counterFrequency) {
    double frequency = counterFrequency;
    if (frequency <= 0.0 && !platform::ReadCounterFrequency(frequency)) return 0;
    const double milliseconds = static_cast<double>(platform::ReadCounter()) / frequency * 1000.0;
    // Goes by way of int64, because converting a double beyond 32 bits straight to uint32 is
    // undefined; 4294967300 ms thus becomes 4.
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(milliseconds));
}

std::uint64_t MicrosecondClock(double counterFrequency) {
    double frequency = counterFrequency;
    if (frequency <= 0.0 && !platform::ReadCounterFrequency(frequency)) return 0;
    return static_cast<std::uint64_t>(static_cast<double>(platform::ReadCounter()) / frequency * 1e6);
}

std::uint32_t MillisecondClock(const ControllerState& state) { return MillisecondClock(state.counterFrequency); }

}  // namespace trelk
