#pragma once
#include <cstdint>

namespace trelk {

struct ControllerState;

// High-resolution counter / counterFrequency * 1000, truncated; callers keep the
// low 32 bits and compare unsigned differences. Without a known frequency (no
// initialise yet) the counter's own is asked.
std::uint32_t MillisecondClock(double counterFrequency);
std::uint32_t MillisecondClock(const ControllerState& state);

// The same counter in whole microseconds, all 64 bits, for the link statistics.
std::uint64_t MicrosecondClock(double counterFrequency);

}  // namespace trelk
