#include "api/millisecond_clock.h"

#include "api/controller_state.h"
#include "platform/clock.h"

namespace trelk {

std::uint32_t MillisecondClock(const ControllerState& state) {
    double frequency = state.counterFrequency;
    // Without a prior initialise the frequency is unknown; ask the counter itself.
    if (frequency <= 0.0 && !platform::ReadCounterFrequency(frequency)) return 0;
    const double milliseconds = static_cast<double>(platform::ReadCounter()) / frequency * 1000.0;
    return static_cast<std::uint32_t>(static_cast<std::int64_t>(milliseconds));
}

}  // namespace trelk
