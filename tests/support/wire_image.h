#pragma once
// The configuration records as bytes: as they lie in memory, and as they travel.
#include <cstdint>
#include <type_traits>
#include <vector>

#include "base/machine_configuration.h"
#include "config/config_codec.h"

namespace trelk::test {

template <class Record>
std::vector<std::uint8_t> Bytes(const Record& record) {
    const auto* begin = reinterpret_cast<const std::uint8_t*>(&record);
    return std::vector<std::uint8_t>(begin, begin + sizeof record);
}

// The library's encoding of the record, the bytes the controller receives.
template <class Record>
std::vector<std::uint8_t> WireImage(const Record& record) {
    std::vector<std::uint8_t> image(sizeof record, 0);
    if constexpr (std::is_same_v<Record, AxisConfig>) EncodeAxisConfig(record, image);
    if constexpr (std::is_same_v<Record, PidConfig>) EncodePidConfig(record, image);
    if constexpr (std::is_same_v<Record, IoConfig>) EncodeIoConfig(record, image);
    return image;
}

}  // namespace trelk::test
