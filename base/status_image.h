#pragma once
// The status request the data exchange sends and the status reply it keeps, each
// made from its one field list (base/wire_record.h): struct, layout checks and the
// link's codec (link/status_codec.cpp).
#include <cstddef>
#include <cstdint>

#include "base/wire_record.h"
#include "base/machine_configuration.h"

namespace trelk {

inline constexpr std::size_t STATUS_REQUEST_LENGTH = 156;
inline constexpr std::size_t STATUS_IMAGE_LENGTH = 404;

// The spans nothing names are zeros: each request is encoded into a cleared buffer.
#define TRELK_STATUS_REQUEST_FIELDS(FIELD, R)            \
    FIELD(R, std::uint32_t, magic, , 0)                  \
    FIELD(R, std::uint32_t, code, , 4) /* 0xA033 */      \
    FIELD(R, std::uint32_t, digitalOutputMask, , 8)      \
    FIELD(R, std::uint8_t, unwritten0, [60], 12)         \
    FIELD(R, std::uint32_t, zero0, , 72)                 \
    FIELD(R, std::uint16_t, allOnes, [8], 76)            \
    FIELD(R, std::uint8_t, unwritten1, [60], 92)         \
    FIELD(R, std::uint32_t, zero1, , 152)

// The spans are kept as bytes: the controller fills them, the library reads nothing there.
#define TRELK_STATUS_IMAGE_FIELDS(FIELD, R)                                       \
    FIELD(R, std::uint32_t, header, , 0)                                          \
    FIELD(R, std::uint32_t, replyCode, , 4)                                       \
    FIELD(R, std::uint16_t, armed, , 8)                                           \
    FIELD(R, std::uint8_t, span10, [2], 10)                                       \
    FIELD(R, std::int32_t, sequenceId, [8], 12)                                   \
    FIELD(R, std::uint8_t, span44, [32], 44)                                      \
    FIELD(R, std::int32_t, position, [8], 76)                                     \
    FIELD(R, std::uint8_t, span108, [44], 108)                                    \
    FIELD(R, std::int32_t, encoderCount, [16], 152)                               \
    FIELD(R, std::int32_t, followError, [8], 216)                                 \
    FIELD(R, std::uint8_t, span248, [44], 248)                                    \
    FIELD(R, std::uint32_t, digitalInputsLow, , 292) /* port 11 bits 0-15, port 12 bits 16-31 */  \
    FIELD(R, std::uint32_t, digitalInputsHigh, , 296) /* port 13 bits 0-15, port 14 bits 16-31 */ \
    FIELD(R, std::uint32_t, digitalOutputs, , 300) /* ports 11-14, eight bits each */            \
    FIELD(R, std::uint8_t, span304, [4], 304)                                     \
    FIELD(R, std::uint32_t, sessionId, , 308)                                     \
    FIELD(R, std::int32_t, vectorLevel, , 312)                                    \
    FIELD(R, std::int32_t, bufferSize, , 316)                                     \
    FIELD(R, std::uint8_t, span320, [4], 320)                                     \
    FIELD(R, std::uint32_t, statusFlags, , 324)                                   \
    FIELD(R, std::uint32_t, faultFlags, , 328)                                    \
    FIELD(R, std::uint8_t, span332, [4], 332)                                     \
    FIELD(R, std::uint16_t, homeFlags, , 336) /* bits 8-15: home found, axes 0-7 */ \
    FIELD(R, std::uint8_t, span338, [66], 338)

struct StatusRequest {
    TRELK_STATUS_REQUEST_FIELDS(TRELK_WIRE_MEMBER, StatusRequest)
};

struct StatusImage {
    TRELK_STATUS_IMAGE_FIELDS(TRELK_WIRE_MEMBER, StatusImage)
};

TRELK_WIRE_LAYOUT_CHECKS(TRELK_STATUS_REQUEST_FIELDS, StatusRequest, STATUS_REQUEST_LENGTH)
TRELK_WIRE_LAYOUT_CHECKS(TRELK_STATUS_IMAGE_FIELDS, StatusImage, STATUS_IMAGE_LENGTH)

// statusFlags
inline constexpr std::uint32_t STATUS_CONTROLLER_LINK_TIMEOUT = 1u << 1;
inline constexpr std::uint32_t STATUS_ESTOP = 1u << 6;
inline constexpr std::uint32_t STATUS_FIFO_OVERFLOW = 1u << 7;
inline constexpr unsigned STATUS_FOLLOW_ERROR_SHIFT = 8;  // bits 8-15, axes 0-7
inline constexpr unsigned STATUS_MOTION_SHIFT = 16;       // bits 16-23, axes 0-7
// faultFlags
inline constexpr unsigned FAULT_LIMIT_LOW_SHIFT = 0;   // bits 0-7
inline constexpr unsigned FAULT_LIMIT_HIGH_SHIFT = 8;  // bits 8-15
inline constexpr std::uint32_t FAULT_MOTION_BUFFER_SEQUENCE = 1u << 16;
inline constexpr std::uint32_t FAULT_DAC_WATCHDOG = 1u << 17;
// homeFlags
inline constexpr unsigned HOME_FOUND_SHIFT = 8;

inline constexpr std::int32_t DEFAULT_MOVING_THRESHOLD = 4;

// What the data exchange keeps of the controller's status and what it derives.
struct StatusRecord {
    StatusImage image{};  // the last committed status reply
    std::uint16_t movingBits = 0;
    std::int32_t movingThreshold[AXIS_COUNT]{4, 4, 4, 4, 4, 4, 4, 4};
    bool disarmRequested = false;  // an acknowledged disarm not yet seen in a committed status
};

}  // namespace trelk
