#pragma once
#include "base/link_record.h"
#include "base/notifications.h"
#include "base/result_codes.h"
#include "base/status_image.h"

namespace trelk {

// Datagrams one exchange reads at the most; a flood of them cannot hold the caller.
inline constexpr int MAX_DATAGRAMS_PER_EXCHANGE = 128;

// One status request out, every waiting status reply in; never blocks.
// counterFrequency drives the millisecond clock of the link timeout; what goes
// wrong is posted to notifier.
ResultCode DataExchange(LinkRecord& link, StatusRecord& status, double counterFrequency, Notifier& notifier);

}  // namespace trelk
