#pragma once
// The command datagrams the controller takes, each as one field list
// (base/wire_record.h): its struct in wire order, the checks of its layout and its
// encoder come from the table, and every datagram opens with the packet header
// (magic, code). Encoded whole into a cleared buffer: the reserved spans go out as zeros.
#include <cstddef>
#include <cstdint>

#include "base/wire_record.h"

namespace trelk {

inline constexpr std::size_t ARM_DATAGRAM_LENGTH = 20;
inline constexpr std::size_t MOVE_DATAGRAM_LENGTH = 28;
inline constexpr std::size_t CANCEL_DATAGRAM_LENGTH = 32;
inline constexpr std::size_t HOMING_DATAGRAM_LENGTH = 32;
inline constexpr std::size_t HOME_IN_PLACE_DATAGRAM_LENGTH = 32;
inline constexpr std::size_t DAC_DATAGRAM_LENGTH = 16;
inline constexpr std::size_t CLEAR_DATAGRAM_LENGTH = 12;

// Arm (enable 1, the session and the parameter) and disarm (enable 0, nothing else).
#define TRELK_ARM_DATAGRAM_FIELDS(FIELD, R)          \
    FIELD(R, std::uint32_t, magic, , 0)              \
    FIELD(R, std::uint32_t, code, , 4)               \
    FIELD(R, std::uint16_t, enable, , 8)             \
    FIELD(R, std::uint16_t, enableAgain, , 10)       \
    FIELD(R, std::uint32_t, sessionId, , 12)         \
    FIELD(R, std::uint16_t, parameter, , 16)         \
    FIELD(R, std::uint8_t, reserved, [2], 18)

// Speed in units per second.
#define TRELK_MOVE_DATAGRAM_FIELDS(FIELD, R)         \
    FIELD(R, std::uint32_t, magic, , 0)              \
    FIELD(R, std::uint32_t, code, , 4)               \
    FIELD(R, std::uint16_t, moveType, , 8)           \
    FIELD(R, std::uint16_t, axis, , 10)              \
    FIELD(R, float, position, , 12)                  \
    FIELD(R, float, acceleration, , 16)              \
    FIELD(R, float, speed, , 20)                     \
    FIELD(R, std::int32_t, sequenceId, , 24)

#define TRELK_CANCEL_DATAGRAM_FIELDS(FIELD, R)       \
    FIELD(R, std::uint32_t, magic, , 0)              \
    FIELD(R, std::uint32_t, code, , 4)               \
    FIELD(R, std::uint32_t, axis, , 8)               \
    FIELD(R, std::uint8_t, reserved, [20], 12)

// Speed in units per second; mode: HomingModeWord (commands/motion.h).
#define TRELK_HOMING_DATAGRAM_FIELDS(FIELD, R)       \
    FIELD(R, std::uint32_t, magic, , 0)              \
    FIELD(R, std::uint32_t, code, , 4)               \
    FIELD(R, float, position, , 8)                   \
    FIELD(R, float, speed, , 12)                     \
    FIELD(R, float, acceleration, , 16)              \
    FIELD(R, std::uint32_t, mode, , 20)              \
    FIELD(R, std::uint8_t, axis, , 24)               \
    FIELD(R, std::uint8_t, reserved, [7], 25)

#define TRELK_HOME_IN_PLACE_DATAGRAM_FIELDS(FIELD, R) \
    FIELD(R, std::uint32_t, magic, , 0)               \
    FIELD(R, std::uint32_t, code, , 4)                \
    FIELD(R, std::uint32_t, axis, , 8)                \
    FIELD(R, float, position, , 12)                   \
    FIELD(R, std::uint8_t, reserved, [16], 16)

#define TRELK_DAC_DATAGRAM_FIELDS(FIELD, R)          \
    FIELD(R, std::uint32_t, magic, , 0)              \
    FIELD(R, std::uint32_t, code, , 4)               \
    FIELD(R, std::uint32_t, channel, , 8)            \
    FIELD(R, float, voltage, , 12)

// The clear commands carry their axis or channel in the code.
#define TRELK_CLEAR_DATAGRAM_FIELDS(FIELD, R)        \
    FIELD(R, std::uint32_t, magic, , 0)              \
    FIELD(R, std::uint32_t, code, , 4)               \
    FIELD(R, std::uint8_t, reserved, [4], 8)

#define TRELK_COMMAND_DATAGRAM(Record, FIELDS, length)                                        \
    struct Record {                                                                           \
        FIELDS(TRELK_WIRE_MEMBER, Record)                                                     \
    };                                                                                        \
    TRELK_WIRE_LAYOUT_CHECKS(FIELDS, Record, length)                                          \
    inline void Encode(const Record& value, wire::Bytes bytes) { FIELDS(TRELK_WIRE_PUT, Record) }

TRELK_COMMAND_DATAGRAM(ArmDatagram, TRELK_ARM_DATAGRAM_FIELDS, ARM_DATAGRAM_LENGTH)
TRELK_COMMAND_DATAGRAM(MoveDatagram, TRELK_MOVE_DATAGRAM_FIELDS, MOVE_DATAGRAM_LENGTH)
TRELK_COMMAND_DATAGRAM(CancelDatagram, TRELK_CANCEL_DATAGRAM_FIELDS, CANCEL_DATAGRAM_LENGTH)
TRELK_COMMAND_DATAGRAM(HomingDatagram, TRELK_HOMING_DATAGRAM_FIELDS, HOMING_DATAGRAM_LENGTH)
TRELK_COMMAND_DATAGRAM(HomeInPlaceDatagram, TRELK_HOME_IN_PLACE_DATAGRAM_FIELDS, HOME_IN_PLACE_DATAGRAM_LENGTH)
TRELK_COMMAND_DATAGRAM(DacDatagram, TRELK_DAC_DATAGRAM_FIELDS, DAC_DATAGRAM_LENGTH)
TRELK_COMMAND_DATAGRAM(ClearDatagram, TRELK_CLEAR_DATAGRAM_FIELDS, CLEAR_DATAGRAM_LENGTH)

#undef TRELK_COMMAND_DATAGRAM

}  // namespace trelk
