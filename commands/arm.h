#pragma once
#include <cstddef>
#include <cstdint>

#include "api/result_codes.h"

namespace trelk {

struct ControllerState;

inline constexpr int ARM_TRIES = 100;
inline constexpr unsigned ARM_PAUSE_MS = 50;
inline constexpr std::size_t ARM_DATAGRAM_LENGTH = 20;

// Arms (arm = true) or disarms the drives with one acknowledged 0xD014 datagram.
// An arm is not sent while the committed status already shows armed.
ResultCode SendArmRequest(ControllerState& state, bool arm, std::int32_t armParameter);

}  // namespace trelk
