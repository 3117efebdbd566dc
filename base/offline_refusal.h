#pragma once
// The one refusal of a call that needs the controller while none is online.
#include "base/link_record.h"
#include "base/notifications.h"

namespace trelk {

// True while offline, after posting "ERROR: <action> Failed. TRELK is currently
// Offline"; the caller then returns RESULT_OFFLINE and sends nothing.
bool RefusedOffline(const LinkRecord& link, const char* action, Notifier& notifier);

}  // namespace trelk
