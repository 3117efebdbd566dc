#pragma once
#include "api/result_codes.h"

namespace trelk {

struct ControllerState;

// Back to the state of a fresh load, with the counter frequency read.
ResultCode InitializeLibrary(ControllerState& state);

// Disarm, disconnect, console released, one-second pause.
ResultCode DisposeLibrary(ControllerState& state);

}  // namespace trelk
