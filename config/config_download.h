#pragma once
#include <cstddef>

#include "base/link_record.h"
#include "base/machine_configuration.h"
#include "base/notifications.h"
#include "base/path_locks.h"
#include "base/result_codes.h"

namespace trelk {

inline constexpr std::size_t AXIS_RECORD_DATAGRAM_LENGTH = 92;

// Sends the loaded configuration to a disarmed controller: per axis its axis record
// and its servo filter record, then the I/O block, each acknowledged before the
// next. The caller has checked that a configuration is loaded and the link online.
// Each datagram is built in a cleared buffer of its own; the waits for the answers
// let the exchange run.
ResultCode SendConfiguration(const LinkRecord& link, MachineConfiguration& config, Notifier& notifier,
                             ExchangeHandOff& handOff);

}  // namespace trelk
