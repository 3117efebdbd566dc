#pragma once
#include "base/machine_configuration.h"
#include "base/notifications.h"
#include "base/result_codes.h"

namespace trelk {

// Reads the XML machine configuration at path into the configuration records.
ResultCode LoadXMLConfig(MachineConfiguration& config, const char* path, Notifier& notifier);

}  // namespace trelk
