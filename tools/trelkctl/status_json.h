#pragma once
// The status as one JSON object on one line, for trelkctl status --json and watch --json.
#include <optional>
#include <string>

#include "tools/trelkctl/status_report.h"

namespace trelkctl {

// {"time_s":..., "serial":..., "armed":..., "follow_error_bits":..., "axes":[...], "inputs":{...},
//  "outputs":{...}, "encoders":[...]}; time_s only when given (watch).
std::string StatusJson(const StatusReport& report, std::optional<double> elapsedSeconds = std::nullopt);

}  // namespace trelkctl
