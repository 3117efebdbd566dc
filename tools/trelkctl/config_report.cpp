/*
 * Formats a configuration check as text for a terminal. The findings come first, in the path:line:
 * form, then a summary line, and for a configuration that loads two tables with a row for each
 * axis: its motion values, then what stops it and where its feedback comes from. Cell marks a
 * value the file does not set with a star, and SoftLimit turns limits held in counts into units.
 */
#include <cstdio>
#include <sstream>

#include "config/config_keys.h"
#include "tools/trelkctl/config_check.h"
#include "tools/trelkctl/config_hazards.h"
#include "tools/trelkctl/config_key_text.h"

namespace trelkctl {

namespace {

// The star is part of the cell's text, so it takes up column width like the rest.
std::string Cell(const EffectiveValue& value, const std::string& text) { return text + (value.isDefault ? "*" : ""); }

std::string SoftLimit(const EffectiveAxis& axis, const EffectiveValue& limit) {
    // With the limits off the star belongs to the enable setting, since that is the value being
    // shown, not the limit's.
    if (!axis.SoftLimitsOn()) return Cell(axis.softLimitEnable, "off");
    const std::string counts = NumberText(limit.value);
    // Without a scale there is no unit to convert to, and the division below would be by zero.
    // With 2000 counts per unit a limit of 20000 counts comes out as 10.0000 units.
    if (axis.countsPerUnit.value == 0) return Cell(limit, counts + " counts");
    char units[48];
    std::snprintf(units, sizeof units, "%.4f (%s)", limit.value / axis.countsPerUnit.value, counts.c_str());
    return Cell(limit, units);
}

}  // namespace

std::string FormatConfigCheck(const std::string& path, const ConfigCheck& check) {
    std::ostringstream out;
    for (const ConfigFinding& finding : check.findings) {
        out << path << ":";
        // A finding about the file as a whole has no line number above 0, and its place may be the
        // path itself, which is then not printed twice.
        if (finding.line > 0) out << finding.line << ":";
        out << " " << (finding.where == path ? "" : finding.where + ": ") << finding.text << "\n";
    }
    const std::size_t count = check.findingCount;
    // findingCount is the full number found and the list may be shorter: 120 found and 100 listed
    // gives "and 20 more". The summary line uses the full number too.
    if (count > check.findings.size()) {
        out << path << ": ... and " << count - check.findings.size() << " more, not shown\n";
    }
    out << path << ": " << (count == 0 ? "no findings" : std::to_string(count) + (count == 1 ? " finding" : " findings"))
        << "\n";
    if (!check.loadable) return out.str();
    out << "\neffective values (* the file does not set it: the default)\n";
    char line[256];
    // The column widths here must match those of the row format in the loop below, or the headings
    // drift away from their values.
    std::snprintf(line, sizeof line, "%-6s %-12s %-22s %-13s %-22s %-22s %-7s %s\n", "axis", "counts/unit",
                  "velocity", "acceleration", "soft limit low", "soft limit high", "home", "output");
    out << line;
    std::snprintf(line, sizeof line, "%-6s %-12s %-22s %-13s %-22s %-22s %-7s\n", "", "", "[units/s (units/min)]", "[units/s^2]",
                  "[units (counts)]", "[units (counts)]", "[input]");
    out << line;
    for (int index = 0; index < AXIS_COUNT; ++index) {
        const EffectiveAxis& axis = check.axes[static_cast<std::size_t>(index)];
        const std::string home =
            axis.homeInput.value == -1 ? "none" : NumberText(axis.homeInput.value);
        // Commands take their speed in units per minute, the file in units per second.
        const std::string velocity =
            NumberText(axis.maxVelocity.value) + " (" + NumberText(axis.maxVelocity.value * 60) + ")";
        std::snprintf(line, sizeof line, "%-6s %-12s %-22s %-13s %-22s %-22s %-7s %s\n",
                      trelk::AXIS_ELEMENTS[index], Cell(axis.countsPerUnit, NumberText(axis.countsPerUnit.value)).c_str(),
                      Cell(axis.maxVelocity, velocity).c_str(),
                      Cell(axis.maxAcceleration, NumberText(axis.maxAcceleration.value)).c_str(),
                      SoftLimit(axis, axis.softLimitLo).c_str(), SoftLimit(axis, axis.softLimitHi).c_str(),
                      Cell(axis.homeInput, home).c_str(),
                      Cell(axis.outputType, OutputTypeWord(static_cast<std::int32_t>(axis.outputType.value))).c_str());
        out << line;
    }
    // What stops an axis: its switches as the controller reads them, and the trip.
    out << "\n";
    std::snprintf(line, sizeof line, "%-6s %-22s %-22s %-22s %-20s %s\n", "axis", "limit switch high",
                  "limit switch low", "home switch", "following error", "feedback");
    out << line;
    for (int index = 0; index < AXIS_COUNT; ++index) {
        const EffectiveAxis& axis = check.axes[static_cast<std::size_t>(index)];
        // A limit of zero or less is spelled out as "no trip" for an axis with DAC output; with
        // another output type it is shown as a plain 0.
        const std::string trip = axis.maxErrorF.value <= 0 && axis.record.ControlOutputType == trelk::OUTPUT_DAC
                                     ? "no trip"
                                     : axis.maxErrorF.value <= 0 ? "0" : NumberText(axis.maxErrorF.value) + " counts";
        std::string feedback = "none";
        if (axis.record.FeedbackSource == trelk::FEEDBACK_ENCODER) {
            const int channel = axis.record.FeedbackIndex;
            feedback = "encoder " + std::to_string(channel);
            // The channel comes from the configuration, so its range is checked before it indexes
            // the polarity table. A channel outside it is still printed, without a polarity.
            if (channel >= 0 && channel < trelk::ENCODER_CHANNEL_COUNT) {
                feedback += check.records.ioConfig.EncoderPolarity[channel] < 0 ? ", polarity -1" : ", polarity +1";
            }
        }
        std::snprintf(line, sizeof line, "%-6s %-22s %-22s %-22s %-20s %s\n", trelk::AXIS_ELEMENTS[index],
                      SwitchText(axis.record.SensorHi).c_str(), SwitchText(axis.record.SensorLo).c_str(),
                      SwitchText(axis.record.HomeSensorInput).c_str(), Cell(axis.maxErrorF, trip).c_str(),
                      feedback.c_str());
        out << line;
    }
    return out.str();
}

}  // namespace trelkctl
