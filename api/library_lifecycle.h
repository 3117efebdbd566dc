#pragma once
#include "base/library.h"
#include "base/result_codes.h"

namespace trelk {

// Releases both endpoints (nothing is sent) and puts every member back to its
// default; counterFrequency is kept.
void ResetControllerState(ControllerState& state);

// Back to the state of a fresh load, with the counter frequency read.
ResultCode InitializeLibrary(Library& library);

// Disarm, disconnect, console released, one-second pause.
ResultCode DisposeLibrary(Library& library);

}  // namespace trelk
