#pragma once
#include "api/result_codes.h"

namespace trelk {

struct ControllerState;

// Datagrams one exchange reads at the most; a flood of them cannot hold the caller.
inline constexpr int MAX_DATAGRAMS_PER_EXCHANGE = 128;

// One status request out, every waiting status reply in; never blocks.
ResultCode DataExchange(ControllerState& state);

}  // namespace trelk
