#pragma once
#include "base/notifications.h"
#include "base/status_image.h"

namespace trelk {

// Posts why the controller left the armed state, comparing the committed status
// with the reply that shows the transition, to notifier. Clears disarmRequested if it was set.
void ReportDisarm(StatusRecord& status, const StatusImage& previous, const StatusImage& next, Notifier& notifier);

}  // namespace trelk
