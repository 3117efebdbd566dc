#pragma once
// Error codes the simulated controller puts at offset 8 of a refusal. Each one
// is listed with its cause in sim/README.md.
#include <cstdint>

namespace trelk::sim::error {

inline constexpr std::uint32_t NOT_ARMED = 100;           // move or homing while the drives are off
inline constexpr std::uint32_t BAD_AXIS = 101;            // axis number above 7
inline constexpr std::uint32_t SOFT_LIMIT = 102;          // move target outside the downloaded soft limits
inline constexpr std::uint32_t LIMIT_SWITCH = 103;        // motion towards an active limit switch
inline constexpr std::uint32_t BAD_MOTION_PARAMETER = 104; // speed or acceleration not positive, or a value not finite
inline constexpr std::uint32_t BAD_MOVE_TYPE = 105;       // move type other than 4 (absolute) or 2 (relative)
inline constexpr std::uint32_t BAD_HOMING_MODE = 106;     // homing mode word the controller does not know
inline constexpr std::uint32_t ON_HOME_SWITCH = 107;      // homing started with the home switch already active
inline constexpr std::uint32_t AXIS_BUSY = 108;           // homing while the axis moves, or a move while it homes
inline constexpr std::uint32_t ESTOP_ACTIVE = 109;        // arm while the E-stop is active
inline constexpr std::uint32_t SESSION = 110;             // arm without an open session or with another session id
inline constexpr std::uint32_t ARMED = 111;               // configuration download while armed
inline constexpr std::uint32_t BAD_LENGTH = 112;          // datagram length differs from the command's layout
inline constexpr std::uint32_t BAD_ARGUMENT = 113;        // arm word other than 0 or 1
inline constexpr std::uint32_t LINK_TIMEOUT = 114;        // move or homing after the link timed out, before the drives go off
inline constexpr std::uint32_t DAC_RANGE = 315;           // DAC voltage outside 0.00 V - 10.00 V (or not a number)

}  // namespace trelk::sim::error
