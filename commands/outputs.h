#pragma once
#include <cstdint>

#include "base/link_record.h"
#include "base/notifications.h"
#include "base/path_locks.h"
#include "base/result_codes.h"
#include "base/status_image.h"

namespace trelk {

inline constexpr std::uint32_t DAC_RANGE_ERROR = 315;  // the controller's "outside 0-10 V"

ResultCode SetDACOutput(const LinkRecord& link, std::int32_t unused, double voltage, Notifier& notifier,
                        ExchangeHandOff& handOff);
// Records the output in digitalOutputMask; the next data exchange carries it.
ResultCode SetDigitalOutput(LinkRecord& link, std::uint32_t port, std::uint32_t bit, std::int32_t on);
ResultCode ClearAxisPosition(const LinkRecord& link, const StatusRecord& status, std::int32_t axis,
                             Notifier& notifier);
ResultCode ClearEncoderCounts(const LinkRecord& link, std::int32_t channel, Notifier& notifier);

}  // namespace trelk
