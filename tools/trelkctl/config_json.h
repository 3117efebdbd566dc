#pragma once
// check-config --json: the check as one JSON object, for programs that load the same
// file through the library (the Python binding warns of its findings and takes the
// axes' limits from it instead of reading the file by rules of its own).
#include <string>

#include "tools/trelkctl/config_check.h"

namespace trelkctl {

// {"file", "loadable", "finding_count", "findings": [{"line", "where", "text"}],
//  "axes": [{"axis", "present", "counts_per_unit", "max_velocity" [units/s],
//  "max_acceleration" [units/s^2], "soft_limits": {"low", "high"} [counts] or null,
//  "output", "max_error_f" [counts], "deadband" [counts],
//  "limit_switch_high"/"limit_switch_low": {"input", "active_low"} or null}]}
std::string ConfigCheckJson(const std::string& path, const ConfigCheck& check);

}  // namespace trelkctl
