#pragma once
#include <cstddef>
#include <cstdint>

#include "base/link_record.h"
#include "base/notifications.h"
#include "base/path_locks.h"
#include "base/result_codes.h"
#include "base/status_image.h"

namespace trelk {


// Arms (arm = true) or disarms the drives with one acknowledged 0xD014 datagram,
// built in a cleared buffer of its own: a disarm carries zeros where an arm
// carries its session and parameter. An arm is not sent while the committed
// status already shows armed. The wait for the answer lets the exchange run.
ResultCode SendArmRequest(const LinkRecord& link, StatusRecord& status, bool arm, std::int32_t armParameter,
                          Notifier& notifier, ExchangeHandOff& handOff);

}  // namespace trelk
