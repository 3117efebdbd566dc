#pragma once
#include "base/machine_configuration.h"
#include "base/notifications.h"
#include "base/result_codes.h"
#include "platform/file_path.h"

namespace trelk {

// Reads the XML machine configuration at path (a name in encoding) into the
// configuration records.
ResultCode LoadXMLConfig(MachineConfiguration& config, const char* path, platform::PathEncoding encoding,
                         Notifier& notifier);

}  // namespace trelk
