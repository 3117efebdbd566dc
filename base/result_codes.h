#pragma once
// Result codes of every export, as the internal code returns them.
#include "TRELKMotionControlAPI.h"

namespace trelk {

using ResultCode = ::TRELKResultCode;

}  // namespace trelk
