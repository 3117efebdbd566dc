#pragma once
// `trelkctl check-config FILE`: what the library makes of a configuration file, told
// without connecting to anything. The library loads almost any file without a word
// (a misspelt element is skipped, text that is not a number reads as 0, an unknown
// word as none); this finds those places, and what is dangerous on a machine, and
// shows the values each axis ends up with. The file is read by the loader's own
// code: the same parse, names, text and records.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/machine_configuration.h"
#include "tools/trelkctl/command_line.h"
#include "tools/trelkctl/output.h"

namespace trelkctl {

// The exit status of check-config when it has findings.
inline constexpr int EXIT_CONFIG_FINDINGS = 65;

// The findings check-config prints; the rest are counted. A session's warning
// names only the first.
inline constexpr std::size_t FINDINGS_SHOWN = 100;

struct ConfigFinding {
    int line = 0;       // 1-based; 0 when the finding has no place in the file
    std::string where;  // element path, "X-Axis/Limits/SoftLimitHi"
    std::string text;
};

// One value as the library takes it, and whether the file left it to the default.
struct EffectiveValue {
    double value = 0.0;
    bool isDefault = true;
};

struct EffectiveAxis {
    bool present = false;  // the file has the axis's element
    int line = 0;          // of the axis's element
    EffectiveValue countsPerUnit, maxVelocity, maxAcceleration;
    EffectiveValue softLimitEnable, softLimitLo, softLimitHi;  // [counts]
    EffectiveValue homeInput;                                   // -1: none
    EffectiveValue outputType;                                  // the code: 0 none, 1 stepper, 2 DAC, 3 EtherCAT
    EffectiveValue maxErrorF;                                   // [counts]; 0: no following-error trip
    // The records as downloaded: the limit switch words carry the input and the
    // active-low bit as the controller reads them.
    trelk::AxisConfig record{};
    trelk::PidConfig pid{};
    bool SoftLimitsOn() const { return softLimitEnable.value == 1; }
};

struct ConfigCheck {
    bool loadable = false;  // the library loads the file (and downloads the records below)
    std::vector<ConfigFinding> findings;  // in line order, at most FINDINGS_SHOWN
    std::size_t findingCount = 0;         // all of them
    std::array<EffectiveAxis, AXIS_COUNT> axes{};
    trelk::MachineConfiguration records{};  // what the library downloads, when loadable
};

// Reads and checks the file; opens no socket.
ConfigCheck CheckConfigFile(const std::string& path);

// The findings, one line each, then the effective values per axis.
std::string FormatConfigCheck(const std::string& path, const ConfigCheck& check);

// Runs check-config (the report, or with json one JSON object): 0 when the file is
// clean, EXIT_CONFIG_FINDINGS when not.
int RunCheckConfig(Output& output, const std::string& path, bool json);

}  // namespace trelkctl
