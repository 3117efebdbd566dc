#pragma once
// The machine configuration: the three records the controller reads, each made
// from its one field list (base/wire_record.h): the struct in wire order with no
// padding but the reserved fields named there, its layout checks and its codec
// (config/config_codec.cpp); and what the loader keeps beside them.
#include <cstddef>
#include <cstdint>

#include "base/wire_record.h"

namespace trelk {

inline constexpr int AXIS_COUNT = 8;
inline constexpr int ENCODER_CHANNEL_COUNT = 16;

inline constexpr std::size_t AXIS_CONFIG_LENGTH = 80;
inline constexpr std::size_t PID_CONFIG_LENGTH = 76;
inline constexpr std::size_t IO_CONFIG_LENGTH = 188;

// Sensor word: bits 0-14 input number, bit 15 active low, 0xFFFF no input.
inline constexpr std::uint16_t NO_SENSOR = 0xFFFF;
inline constexpr std::uint16_t SENSOR_ACTIVE_LOW = 0x8000;

enum ControlInputSourceCode : std::int32_t { INPUT_NONE = 0, INPUT_MOTIONPLANNER = 1, INPUT_MPGENCODER = 2, INPUT_POSITIONFOLLOWER = 3 };
enum FeedbackSourceCode : std::int32_t { FEEDBACK_NONE = 0, FEEDBACK_ENCODER = 1 };
enum ControlOutputTypeCode : std::int32_t { OUTPUT_NONE = 0, OUTPUT_STEPPER = 1, OUTPUT_DAC = 2, OUTPUT_ECAT = 3 };

#define TRELK_AXIS_CONFIG_FIELDS(FIELD, R)                 \
    FIELD(R, std::int32_t, ControlInputSource, , 0)        \
    FIELD(R, std::int32_t, ControlInputIndex, , 4)         \
    FIELD(R, float, ControlInputGain, , 8)                 \
    FIELD(R, std::int32_t, FeedbackSource, , 12)           \
    FIELD(R, std::int32_t, FeedbackIndex, , 16)            \
    FIELD(R, float, FeedbackGain, , 20)                    \
    FIELD(R, std::int32_t, ControlOutputType, , 24)        \
    FIELD(R, std::int32_t, ControlOutputIndex, , 28)       \
    FIELD(R, std::uint16_t, reserved0, , 32)               \
    FIELD(R, std::uint16_t, SensorLo, , 34)                \
    FIELD(R, std::uint16_t, SensorHi, , 36)                \
    FIELD(R, std::uint16_t, HomeSensorInput, , 38)         \
    FIELD(R, std::int32_t, BackLashCounts, , 40)           \
    FIELD(R, std::int32_t, BackLashSpeed, , 44)            \
    FIELD(R, float, CountsPerUnit, , 48)                   \
    FIELD(R, float, MaxAcceleration, , 52)                 \
    /* CountsPerUnit * MaxAcceleration / 1e6 */            \
    FIELD(R, float, MaxAccelerationScaled, , 56)           \
    FIELD(R, float, MaxVelocity, , 60)                     \
    FIELD(R, std::int32_t, SoftLimitHi, , 64)              \
    FIELD(R, std::int32_t, SoftLimitLo, , 68)              \
    FIELD(R, std::uint32_t, reserved1, , 72)               \
    FIELD(R, std::int32_t, MaxError_F, , 76)

#define TRELK_PID_CONFIG_FIELDS(FIELD, R)          \
    FIELD(R, std::int32_t, P, , 0)                 \
    FIELD(R, std::int32_t, I, , 4)                 \
    FIELD(R, std::int32_t, D, , 8)                 \
    FIELD(R, std::int32_t, Deadband, , 12)         \
    FIELD(R, std::int32_t, MaxError_I, , 16)       \
    FIELD(R, std::int32_t, Offset, , 20)           \
    FIELD(R, std::int32_t, VelFeedForward, , 24)   \
    FIELD(R, std::int32_t, LowPassFilter, , 28)    \
    FIELD(R, std::uint32_t, reserved, [10], 32)    \
    /* copy of the axis record's following-error limit */ \
    FIELD(R, std::int32_t, MaxError_F, , 72)

// Also the datagram that carries it: it opens with its own packet header.
#define TRELK_IO_CONFIG_FIELDS(FIELD, R)                   \
    FIELD(R, std::uint32_t, magic, , 0)                    \
    FIELD(R, std::uint32_t, code, , 4)                     \
    FIELD(R, std::int32_t, EncoderPolarity, [16], 8)       \
    FIELD(R, std::uint16_t, SensorDebounce, , 72)          \
    FIELD(R, std::uint16_t, EStopInput, , 74)              \
    FIELD(R, std::uint16_t, AuxWords, [8], 76)             \
    FIELD(R, std::uint16_t, EncoderDebounce, [16], 92)     \
    FIELD(R, float, AnalogSpindleScale, , 124)             \
    FIELD(R, float, AuxFloats, [3], 128)                   \
    FIELD(R, std::uint8_t, reserved, [48], 140)

struct AxisConfig {
    TRELK_AXIS_CONFIG_FIELDS(TRELK_WIRE_MEMBER, AxisConfig)
};
struct PidConfig {
    TRELK_PID_CONFIG_FIELDS(TRELK_WIRE_MEMBER, PidConfig)
};
struct IoConfig {
    TRELK_IO_CONFIG_FIELDS(TRELK_WIRE_MEMBER, IoConfig)
};

TRELK_WIRE_LAYOUT_CHECKS(TRELK_AXIS_CONFIG_FIELDS, AxisConfig, AXIS_CONFIG_LENGTH)
TRELK_WIRE_LAYOUT_CHECKS(TRELK_PID_CONFIG_FIELDS, PidConfig, PID_CONFIG_LENGTH)
TRELK_WIRE_LAYOUT_CHECKS(TRELK_IO_CONFIG_FIELDS, IoConfig, IO_CONFIG_LENGTH)

// An axis's counts per unit, where 0 (also -0.0) becomes 1 and stays so in the
// configuration: a move and a position read both mend it before they use the axis.
inline float MendCountsPerUnit(AxisConfig& axis) {
    if (axis.CountsPerUnit == 0.0f) axis.CountsPerUnit = 1.0f;
    return axis.CountsPerUnit;
}

// Filled by the configuration loader, sent by the download, read by the commands.
struct MachineConfiguration {
    AxisConfig axisConfig[AXIS_COUNT]{};
    PidConfig pidConfig[AXIS_COUNT]{};
    IoConfig ioConfig{};
    bool configLoaded = false;
    bool useIndexPulse[AXIS_COUNT]{};
    float analogSpindleScale = 0.0f;
};

}  // namespace trelk
