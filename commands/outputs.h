#pragma once
#include <cstdint>

#include "api/result_codes.h"

namespace trelk {

struct ControllerState;

inline constexpr int DAC_TRIES = 100;
inline constexpr std::uint32_t DAC_RANGE_ERROR = 315;  // the controller's "outside 0-10 V"

ResultCode SetDACOutput(ControllerState& state, std::int32_t unused, double voltage);
// Records the output in digitalOutputMask; the next data exchange carries it.
ResultCode SetDigitalOutput(ControllerState& state, std::uint32_t port, std::uint32_t bit, std::int32_t on);
ResultCode ClearAxisPosition(ControllerState& state, std::int32_t axis);
ResultCode ClearEncoderCounts(ControllerState& state, std::int32_t channel);

}  // namespace trelk
