/*
 * Formats a finished check as text: the findings, a count, and, for a loadable file, a table with
 * one row per axis. Each table cell is built as a string first, with Cell adding the mark for
 * defaults, and then padded into its column. Nothing is read from the configuration file here.
 */
#include <cstdio>
#include <sstream>

#include "config/config_keys.h"
#include "tools/trelkctl/config_check.h"
#include "tools/trelkctl/config_key_text.h"

namespace trelkctl {

namespace {

std::string Cell(const EffectiveValue& value, const std::string& text) { return text + (value.isDefault ? "*" : ""); }

// A code that matches no row of the table also shows as none.
std::string OutputName(double code) {
    for (const trelk::WordCode& word : trelk::CONTROL_OUTPUT_TYPES) {
        if (word.code == code) return word.word;
    }
    return "none";
}

std::string SoftLimit(const EffectiveAxis& axis, const EffectiveValue& limit) {
    // The mark here belongs to the enable key, not to the limit, because the enable key is what
    // decides that the cell says off.
    if (!axis.SoftLimitsOn()) return Cell(axis.softLimitEnable, "off");
    const std::string counts = NumberText(limit.value);
    // Without a scale the division below would be by zero, so the limit stays in counts.
    if (axis.countsPerUnit.value == 0) return Cell(limit, counts + " counts");
    char units[48];
    // A limit of 250000 at 1000 counts per unit shows as 250.0000 (250000).
    std::snprintf(units, sizeof units, "%.4f (%s)", limit.value / axis.countsPerUnit.value, counts.c_str());
    return Cell(limit, units);
}

}  // namespace

std::string FormatConfigCheck(const std::string& path, const ConfigCheck& check) {
    std::ostringstream out;
    for (const ConfigFinding& finding : check.findings) {
        out << path << ":";
        if (finding.line > 0) out << finding.line << ":";
        out << " " << (finding.where == path ? "" : finding.where + ": ") << finding.text << "\n";
    }
    const std::size_t count = check.findings.size();
    out << path << ": " << (count == 0 ? "no findings" : std::to_string(count) + (count == 1 ? " finding" : " findings"))
        << "\n";
    // The axes of a file that cannot be loaded were never filled in, and a table of them would
    // look like real settings.
    if (!check.loadable) return out.str();
    out << "\neffective values (* the file does not set it: the default)\n";
    char line[256];
    // The widths here must match those of the units line and the axis rows. They pad but do not
    // cut, so a longer cell shifts the rest of its row.
    std::snprintf(line, sizeof line, "%-6s %-12s %-12s %-13s %-22s %-22s %-7s %s\n", "axis", "counts/unit",
                  "velocity", "acceleration", "soft limit low", "soft limit high", "home", "output");
    out << line;
    std::snprintf(line, sizeof line, "%-6s %-12s %-12s %-13s %-22s %-22s %-7s\n", "", "", "[units/s]", "[units/s^2]",
                  "[units (counts)]", "[units (counts)]", "[input]");
    out << line;
    for (int index = 0; index < AXIS_COUNT; ++index) {
        const EffectiveAxis& axis = check.axes[static_cast<std::size_t>(index)];
        const std::string home =
            axis.homeInput.value == -1 ? "none" : NumberText(axis.homeInput.value);
        // The temporary strings behind the c_str() calls live until the whole call ends, so the
        // pointers stay valid while snprintf reads them.
        std::snprintf(line, sizeof line, "%-6s %-12s %-12s %-13s %-22s %-22s %-7s %s\n",
                      trelk::AXIS_ELEMENTS[index], Cell(axis.countsPerUnit, NumberText(axis.countsPerUnit.value)).c_str(),
                      Cell(axis.maxVelocity, NumberText(axis.maxVelocity.value)).c_str(),
                      Cell(axis.maxAcceleration, NumberText(axis.maxAcceleration.value)).c_str(),
                      SoftLimit(axis, axis.softLimitLo).c_str(), SoftLimit(axis, axis.softLimitHi).c_str(),
                      Cell(axis.homeInput, home).c_str(),
                      Cell(axis.outputType, OutputName(axis.outputType.value)).c_str());
        out << line;
    }
    return out.str();
}

}  // namespace trelkctl
