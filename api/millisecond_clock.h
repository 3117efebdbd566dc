#pragma once
#include <cstdint>

namespace trelk {

struct ControllerState;

// High-resolution counter / counterFrequency * 1000, truncated; callers keep the
// low 32 bits and compare unsigned differences.
std::uint32_t MillisecondClock(const ControllerState& state);

}  // namespace trelk
