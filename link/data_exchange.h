#pragma once
#include "base/link_record.h"
#include "base/result_codes.h"
#include "base/status_image.h"

namespace trelk {

// One status request out, every waiting status reply in; never blocks.
// counterFrequency drives the millisecond clock of the link timeout.
ResultCode DataExchange(LinkRecord& link, StatusRecord& status, double counterFrequency);

}  // namespace trelk
