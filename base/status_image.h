#pragma once
// The status request the data exchange sends and the status reply it keeps, with
// their wire offsets pinned; the link decodes and encodes them field by field.
#include <cstddef>
#include <cstdint>

#include "base/field_check.h"
#include "base/machine_configuration.h"

namespace trelk {

inline constexpr std::size_t STATUS_REQUEST_LENGTH = 156;
inline constexpr std::size_t STATUS_IMAGE_LENGTH = 404;

struct StatusRequest {
    std::uint32_t magic;
    std::uint32_t code;  // 0xA033
    std::uint32_t digitalOutputMask;
    std::uint8_t unwritten0[60];
    std::uint32_t zero0;
    std::uint16_t allOnes[8];
    std::uint8_t unwritten1[60];
    std::uint32_t zero1;
};

struct StatusImage {
    std::uint32_t header;
    std::uint32_t replyCode;
    std::uint16_t armed;
    std::uint8_t span10[2];
    std::int32_t sequenceId[8];
    std::uint8_t span44[32];
    std::int32_t position[8];
    std::uint8_t span108[44];
    std::int32_t encoderCount[16];
    std::int32_t followError[8];
    std::uint8_t span248[44];
    std::uint32_t digitalInputsLow;   // port 11 bits 0-15, port 12 bits 16-31
    std::uint32_t digitalInputsHigh;  // port 13 bits 0-15, port 14 bits 16-31
    std::uint32_t digitalOutputs;     // ports 11-14, eight bits each
    std::uint8_t span304[4];
    std::uint32_t sessionId;
    std::int32_t vectorLevel;
    std::int32_t bufferSize;
    std::uint8_t span320[4];
    std::uint32_t statusFlags;
    std::uint32_t faultFlags;
    std::uint8_t span332[4];
    std::uint16_t homeFlags;  // bits 8-15: home found, axes 0-7
    std::uint8_t span338[66];
};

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

static_assert(sizeof(StatusRequest) == STATUS_REQUEST_LENGTH);
TRELK_CHECK_FIELD(StatusRequest, magic, 0);
TRELK_CHECK_FIELD(StatusRequest, code, 4);
TRELK_CHECK_FIELD(StatusRequest, digitalOutputMask, 8);
TRELK_CHECK_FIELD(StatusRequest, unwritten0, 12);
TRELK_CHECK_FIELD(StatusRequest, zero0, 72);
TRELK_CHECK_FIELD(StatusRequest, allOnes, 76);
TRELK_CHECK_FIELD(StatusRequest, unwritten1, 92);
TRELK_CHECK_FIELD(StatusRequest, zero1, 152);

static_assert(sizeof(StatusImage) == STATUS_IMAGE_LENGTH);
TRELK_CHECK_FIELD(StatusImage, header, 0);
TRELK_CHECK_FIELD(StatusImage, replyCode, 4);
TRELK_CHECK_FIELD(StatusImage, armed, 8);
TRELK_CHECK_FIELD(StatusImage, span10, 10);
TRELK_CHECK_FIELD(StatusImage, sequenceId, 12);
TRELK_CHECK_FIELD(StatusImage, span44, 44);
TRELK_CHECK_FIELD(StatusImage, position, 76);
TRELK_CHECK_FIELD(StatusImage, span108, 108);
TRELK_CHECK_FIELD(StatusImage, encoderCount, 152);
TRELK_CHECK_FIELD(StatusImage, followError, 216);
TRELK_CHECK_FIELD(StatusImage, span248, 248);
TRELK_CHECK_FIELD(StatusImage, digitalInputsLow, 292);
TRELK_CHECK_FIELD(StatusImage, digitalInputsHigh, 296);
TRELK_CHECK_FIELD(StatusImage, digitalOutputs, 300);
TRELK_CHECK_FIELD(StatusImage, span304, 304);
TRELK_CHECK_FIELD(StatusImage, sessionId, 308);
TRELK_CHECK_FIELD(StatusImage, vectorLevel, 312);
TRELK_CHECK_FIELD(StatusImage, bufferSize, 316);
TRELK_CHECK_FIELD(StatusImage, span320, 320);
TRELK_CHECK_FIELD(StatusImage, statusFlags, 324);
TRELK_CHECK_FIELD(StatusImage, faultFlags, 328);
TRELK_CHECK_FIELD(StatusImage, span332, 332);
TRELK_CHECK_FIELD(StatusImage, homeFlags, 336);
TRELK_CHECK_FIELD(StatusImage, span338, 338);

inline constexpr std::int32_t DEFAULT_MOVING_THRESHOLD = 4;

// What the data exchange keeps of the controller's status and what it derives.
struct StatusRecord {
    StatusImage image{};  // the last committed status reply
    std::uint16_t movingBits = 0;
    std::int32_t movingThreshold[AXIS_COUNT]{4, 4, 4, 4, 4, 4, 4, 4};
    bool disarmRequested = false;  // an acknowledged disarm not yet seen in a committed status
};

}  // namespace trelk
