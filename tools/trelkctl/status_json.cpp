/*
 * Flattens a StatusReport already filled by the caller into one compact JSON text; it reads
 * nothing from the controller itself. Scalars go in first, then the per-axis objects, the port
 * maps and the encoder array, and ordered_json keeps that order in the output.
 */
#include "tools/trelkctl/status_json.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace trelkctl {

std::string StatusJson(const StatusReport& report, std::optional<double> elapsedSeconds) {
    nlohmann::ordered_json object;
    // To the millisecond: the first line's few microseconds are 0.0, not 1.1126e-05.
    if (elapsedSeconds) object["time_s"] = std::round(*elapsedSeconds * 1000.0) / 1000.0;
    object["serial"] = report.serial;
    object["armed"] = report.armed;
    object["follow_error_bits"] = report.followErrorBits;
    nlohmann::ordered_json axes = nlohmann::ordered_json::array();
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        const AxisReport& entry = report.axes[static_cast<std::size_t>(axis)];
        // Each inner pair starts with a string, so the list becomes an object. The letter is
        // wrapped in a string because a bare char would print as a number.
        axes.push_back({{"axis", std::string(1, AxisLetter(axis))},
                        {"position", entry.position},
                        {"in_motion", entry.inMotion},
                        {"moving", entry.moving},
                        {"sequence_id", entry.sequenceId},
                        {"home_found", entry.homeFound},
                        {"follow_error", entry.followError}});
    }
    object["axes"] = axes;
    // Keyed by port number as text: JSON object keys are strings.
    nlohmann::ordered_json inputs, outputs;
    for (int port = 0; port < PORT_COUNT; ++port) {
        const std::string name = std::to_string(FIRST_PORT + port);
        // Indexing the still null value with a key turns it into an object; port 0 lands under
        // "11", port 3 under "14".
        inputs[name] = report.inputs[static_cast<std::size_t>(port)];
        outputs[name] = report.outputs[static_cast<std::size_t>(port)];
    }
    object["inputs"] = inputs;
    object["outputs"] = outputs;
    object["encoders"] = report.encoders;
    return object.dump();
}

}  // namespace trelkctl
