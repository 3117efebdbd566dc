#pragma once
// Finding the controller, opening the session, and letting go of it.
#include <cstdint>

#include "api/result_codes.h"

namespace trelk {

struct ControllerState;

// zelAPIConnect: refuses while online, parses the serial filter, then connects.
ResultCode Connect(ControllerState& state, const char* serialFilter, std::int32_t cyclePeriod,
                   std::int32_t linkTimeout);

// Searches the adapters last to first and connects to the first compatible controller.
ResultCode ConnectController(ControllerState& state, std::uint32_t filter, std::int32_t cyclePeriod,
                             std::int32_t linkTimeout);

// Session close (if a cyclic endpoint exists), endpoints released, link state cleared.
void DisconnectController(ControllerState& state);

}  // namespace trelk
