#pragma once
#include <cstddef>

#include "api/result_codes.h"

namespace trelk {

struct ControllerState;

inline constexpr int AXIS_RECORD_TRIES = 1000;
inline constexpr int IO_RECORD_TRIES = 100;
inline constexpr unsigned IO_RECORD_PAUSE_MS = 10;
inline constexpr std::size_t AXIS_RECORD_DATAGRAM_LENGTH = 92;

// Disarms, then sends the loaded configuration: per axis its axis record and its
// servo filter record, then the I/O block, each acknowledged before the next.
ResultCode DownloadConfig(ControllerState& state);

}  // namespace trelk
