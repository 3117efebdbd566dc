#pragma once
#include <cstdint>

#include "base/link_record.h"
#include "base/machine_configuration.h"
#include "base/notifications.h"
#include "base/path_locks.h"
#include "base/result_codes.h"
#include "base/status_image.h"

namespace trelk {


// speed in units per minute (travels per second), acceleration in units/s^2.
// A move writes 1.0 into the axis's CountsPerUnit when it is zero. Each posts to
// notifier; the wait for the controller's answer lets the exchange run.
ResultCode ExecuteMove(const LinkRecord& link, const StatusRecord& status, MachineConfiguration& config,
                       std::uint32_t axis, double position, double speed, double acceleration, std::int32_t moveType,
                       std::int32_t sequenceId, Notifier& notifier, ExchangeHandOff& handOff);
ResultCode CancelMove(const LinkRecord& link, const StatusRecord& status, std::uint32_t axis,
                      std::int32_t cancelOption, Notifier& notifier, ExchangeHandOff& handOff);
ResultCode ExecuteHoming(const LinkRecord& link, const StatusRecord& status, const MachineConfiguration& config,
                         std::uint32_t axis, double position, double speed, double acceleration,
                         std::int32_t reverse, Notifier& notifier, ExchangeHandOff& handOff);

// Homing mode word: 20 with a home sensor, 40 without; +0x400 index pulse; +0x200 reverse.
std::uint32_t HomingModeWord(bool homeSensor, bool indexPulse, bool reverse);

}  // namespace trelk
