#pragma once
// What a loaded configuration should hold, and its bytes for comparison.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

#include "base/machine_configuration.h"

namespace trelk::test {

// The bytes of a record as hexadecimal words, so a mismatch shows its offset.
template <class Record>
std::string Hex(const Record& record) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(&record);
    std::string text;
    char part[8];
    for (std::size_t i = 0; i < sizeof record; ++i) {
        std::snprintf(part, sizeof part, "%s%02X", i % 4 == 0 && i ? " " : "", bytes[i]);
        text += part;
    }
    return text;
}

// An axis record as a file without that axis's element leaves it.
inline AxisConfig DefaultAxisConfig() {
    AxisConfig axis{};
    axis.ControlInputGain = 1.0f;
    axis.FeedbackGain = 1.0f;
    axis.SensorLo = NO_SENSOR;
    axis.SensorHi = NO_SENSOR;
    axis.HomeSensorInput = NO_SENSOR;
    axis.SoftLimitHi = std::numeric_limits<std::int32_t>::max();
    axis.SoftLimitLo = std::numeric_limits<std::int32_t>::min();
    return axis;
}

// The I/O record as a file without any global element leaves it (header untouched).
inline IoConfig DefaultIoConfig() {
    IoConfig io{};
    for (auto& polarity : io.EncoderPolarity) polarity = 1;
    io.SensorDebounce = 5;
    io.EStopInput = NO_SENSOR;
    for (auto& word : io.AuxWords) word = 10;
    for (auto& debounce : io.EncoderDebounce) debounce = 10;
    io.AnalogSpindleScale = 100.0f;
    return io;
}

}  // namespace trelk::test
