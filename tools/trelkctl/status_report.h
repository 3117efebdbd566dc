#pragma once
// The controller's state as the last committed status shows it, read through the
// status exports, and its two printed forms.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/trelkctl/command_line.h"

namespace trelkctl {

inline constexpr int PORT_COUNT = 4;  // ports 11-14
inline constexpr int FIRST_PORT = 11;

struct AxisReport {
    double position = 0.0;  // [units]
    bool inMotion = false;  // the controller's motion-in-progress bit
    bool moving = false;    // the position changed between the last two replies
    std::int32_t sequenceId = 0;
    bool homeFound = false;
    double followError = 0.0;  // [counts]
};

struct StatusReport {
    std::string serial;
    bool armed = false;
    std::int32_t followErrorBits = 0;
    std::array<AxisReport, AXIS_COUNT> axes{};
    std::array<std::uint16_t, PORT_COUNT> inputs{};  // bit b = input b
    std::array<std::uint8_t, PORT_COUNT> outputs{};  // bit b = output b, as reported
    std::array<std::int32_t, ENCODER_CHANNELS> encoders{};
};

// Reads every field; returns the first failing result code, else RESULT_OK.
std::int32_t ReadStatus(StatusReport& report);

std::string FormatStatusTable(const StatusReport& report);

// One line of a watch: elapsed time, arm state, the chosen axes and one port.
std::string FormatWatchLine(double elapsedSeconds, const StatusReport& report, const std::vector<int>& axes,
                            int port);

}  // namespace trelkctl
