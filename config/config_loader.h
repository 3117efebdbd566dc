#pragma once
#include "api/result_codes.h"

namespace trelk {

struct ControllerState;

// Reads the XML machine configuration at path into the configuration records.
ResultCode LoadXMLConfig(ControllerState& state, const char* path);

}  // namespace trelk
