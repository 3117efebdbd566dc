#pragma once
#include "base/status_image.h"

namespace trelk {

// Posts why the controller left the armed state, comparing the committed status
// with the reply that shows the transition. Clears disarmRequested if it was set.
void ReportDisarm(StatusRecord& status, const StatusImage& previous, const StatusImage& next);

}  // namespace trelk
