/*
 * Turns a finished configuration check into one line of JSON whose keys keep the order they are
 * added in. The findings are written whether or not the configuration loads; the axes are filled
 * in when it does, from their effective values and loaded records.
 */
#include "tools/trelkctl/config_json.h"

#include <nlohmann/json.hpp>

#include "tools/trelkctl/command_line.h"
#include "tools/trelkctl/config_hazards.h"

namespace trelkctl {

namespace {

nlohmann::ordered_json Switch(std::uint16_t word) {
    // Tested before the mask, which would turn the marker for no switch into an input number. The
    // result is JSON null.
    if (word == trelk::NO_SENSOR) return nullptr;
    return {{"input", word & 0x7FFFu}, {"active_low", (word & trelk::SENSOR_ACTIVE_LOW) != 0}};
}

}  // namespace

std::string ConfigCheckJson(const std::string& path, const ConfigCheck& check) {
    nlohmann::ordered_json object;
    object["file"] = path;
    object["loadable"] = check.loadable;
    object["finding_count"] = check.findingCount;
    nlohmann::ordered_json findings = nlohmann::ordered_json::array();
    for (const ConfigFinding& finding : check.findings) {
        findings.push_back({{"line", finding.line}, {"where", finding.where}, {"text", finding.text}});
    }
    object["findings"] = findings;
    // Made an array explicitly, so that a configuration that does not load gives [] here and not
    // null.
    nlohmann::ordered_json axes = nlohmann::ordered_json::array();
    if (check.loadable) {
        for (int index = 0; index < AXIS_COUNT; ++index) {
            const EffectiveAxis& axis = check.axes[static_cast<std::size_t>(index)];
            nlohmann::ordered_json softLimits = nullptr;
            if (axis.SoftLimitsOn()) softLimits = {{"low", axis.softLimitLo.value}, {"high", axis.softLimitHi.value}};
            axes.push_back({{"axis", std::string(1, AxisLetter(index))},
                            {"present", axis.present},
                            {"counts_per_unit", axis.countsPerUnit.value},
                            {"max_velocity", axis.maxVelocity.value},
                            {"max_acceleration", axis.maxAcceleration.value},
                            {"soft_limits", softLimits},
                            {"output", OutputTypeWord(axis.record.ControlOutputType)},
                            {"max_error_f", axis.record.MaxError_F},
                            {"deadband", axis.pid.Deadband},
                            {"limit_switch_high", Switch(axis.record.SensorHi)},
                            {"limit_switch_low", Switch(axis.record.SensorLo)}});
        }
    }
    object["axes"] = axes;
    // Indent -1 keeps the object on one line. Broken UTF-8 in a path or finding is replaced by
    // U+FFFD; the default handler would throw.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace trelkctl
