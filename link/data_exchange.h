#pragma once
#include "api/result_codes.h"

namespace trelk {

struct ControllerState;

// One status request out, every waiting status reply in; never blocks.
ResultCode DataExchange(ControllerState& state);

}  // namespace trelk
