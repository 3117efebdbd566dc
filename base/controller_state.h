#pragma once
// The library's one record of the controller it talks to, grouped by the
// subsystems that work on it. Every operation takes only the records it needs.
#include "base/link_record.h"
#include "base/machine_configuration.h"
#include "base/status_image.h"

namespace trelk {

struct ControllerState {
    MachineConfiguration config;
    LinkRecord link;
    StatusRecord status;
    // Kept beside the records: a reset keeps it, as the clock needs it.
    double counterFrequency = 0.0;
};

}  // namespace trelk
