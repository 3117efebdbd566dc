#pragma once
#include <cstdint>

#include "api/result_codes.h"

namespace trelk {

struct ControllerState;

inline constexpr int MOTION_TRIES = 100;
inline constexpr int HOMING_TRIES = 250;
inline constexpr unsigned HOMING_PAUSE_MS = 10;

// speed in units per minute (travels per second), acceleration in units/s^2.
ResultCode ExecuteMove(ControllerState& state, std::uint32_t axis, double position, double speed,
                       double acceleration, std::int32_t moveType, std::int32_t sequenceId);
ResultCode CancelMove(ControllerState& state, std::uint32_t axis, std::int32_t cancelOption);
ResultCode ExecuteHoming(ControllerState& state, std::uint32_t axis, double position, double speed,
                         double acceleration, std::int32_t reverse);

// Homing mode word: 20 with a home sensor, 40 without; +0x400 index pulse; +0x200 reverse.
std::uint32_t HomingModeWord(bool homeSensor, bool indexPulse, bool reverse);

}  // namespace trelk
