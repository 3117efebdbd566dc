#pragma once
// The machine configuration: the three records the controller reads, in the
// order of their wire layouts (no padding but the reserved fields named here; the
// offsets checked below are the wire offsets the encoder writes each field at),
// and what the loader keeps beside them.
#include <cstddef>
#include <cstdint>

#include "base/field_check.h"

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

struct AxisConfig {
    std::int32_t ControlInputSource;
    std::int32_t ControlInputIndex;
    float ControlInputGain;
    std::int32_t FeedbackSource;
    std::int32_t FeedbackIndex;
    float FeedbackGain;
    std::int32_t ControlOutputType;
    std::int32_t ControlOutputIndex;
    std::uint16_t reserved0;
    std::uint16_t SensorLo;
    std::uint16_t SensorHi;
    std::uint16_t HomeSensorInput;
    std::int32_t BackLashCounts;
    std::int32_t BackLashSpeed;
    float CountsPerUnit;
    float MaxAcceleration;
    float MaxAccelerationScaled;  // CountsPerUnit * MaxAcceleration / 1e6
    float MaxVelocity;
    std::int32_t SoftLimitHi;
    std::int32_t SoftLimitLo;
    std::uint32_t reserved1;
    std::int32_t MaxError_F;
};

struct PidConfig {
    std::int32_t P;
    std::int32_t I;
    std::int32_t D;
    std::int32_t Deadband;
    std::int32_t MaxError_I;
    std::int32_t Offset;
    std::int32_t VelFeedForward;
    std::int32_t LowPassFilter;
    std::uint32_t reserved[10];
    std::int32_t MaxError_F;  // copy of the axis record's following-error limit
};

// Also the datagram that carries it: it opens with its own packet header.
struct IoConfig {
    std::uint32_t magic;
    std::uint32_t code;
    std::int32_t EncoderPolarity[16];
    std::uint16_t SensorDebounce;
    std::uint16_t EStopInput;
    std::uint16_t AuxWords[8];
    std::uint16_t EncoderDebounce[16];
    float AnalogSpindleScale;
    float AuxFloats[3];
    std::uint8_t reserved[48];
};

static_assert(sizeof(AxisConfig) == AXIS_CONFIG_LENGTH);
TRELK_CHECK_FIELD(AxisConfig, ControlInputSource, 0);
TRELK_CHECK_FIELD(AxisConfig, ControlInputIndex, 4);
TRELK_CHECK_FIELD(AxisConfig, ControlInputGain, 8);
TRELK_CHECK_FIELD(AxisConfig, FeedbackSource, 12);
TRELK_CHECK_FIELD(AxisConfig, FeedbackIndex, 16);
TRELK_CHECK_FIELD(AxisConfig, FeedbackGain, 20);
TRELK_CHECK_FIELD(AxisConfig, ControlOutputType, 24);
TRELK_CHECK_FIELD(AxisConfig, ControlOutputIndex, 28);
TRELK_CHECK_FIELD(AxisConfig, reserved0, 32);
TRELK_CHECK_FIELD(AxisConfig, SensorLo, 34);
TRELK_CHECK_FIELD(AxisConfig, SensorHi, 36);
TRELK_CHECK_FIELD(AxisConfig, HomeSensorInput, 38);
TRELK_CHECK_FIELD(AxisConfig, BackLashCounts, 40);
TRELK_CHECK_FIELD(AxisConfig, BackLashSpeed, 44);
TRELK_CHECK_FIELD(AxisConfig, CountsPerUnit, 48);
TRELK_CHECK_FIELD(AxisConfig, MaxAcceleration, 52);
TRELK_CHECK_FIELD(AxisConfig, MaxAccelerationScaled, 56);
TRELK_CHECK_FIELD(AxisConfig, MaxVelocity, 60);
TRELK_CHECK_FIELD(AxisConfig, SoftLimitHi, 64);
TRELK_CHECK_FIELD(AxisConfig, SoftLimitLo, 68);
TRELK_CHECK_FIELD(AxisConfig, reserved1, 72);
TRELK_CHECK_FIELD(AxisConfig, MaxError_F, 76);

static_assert(sizeof(PidConfig) == PID_CONFIG_LENGTH);
TRELK_CHECK_FIELD(PidConfig, P, 0);
TRELK_CHECK_FIELD(PidConfig, I, 4);
TRELK_CHECK_FIELD(PidConfig, D, 8);
TRELK_CHECK_FIELD(PidConfig, Deadband, 12);
TRELK_CHECK_FIELD(PidConfig, MaxError_I, 16);
TRELK_CHECK_FIELD(PidConfig, Offset, 20);
TRELK_CHECK_FIELD(PidConfig, VelFeedForward, 24);
TRELK_CHECK_FIELD(PidConfig, LowPassFilter, 28);
TRELK_CHECK_FIELD(PidConfig, reserved, 32);
TRELK_CHECK_FIELD(PidConfig, MaxError_F, 72);

static_assert(sizeof(IoConfig) == IO_CONFIG_LENGTH);
TRELK_CHECK_FIELD(IoConfig, magic, 0);
TRELK_CHECK_FIELD(IoConfig, code, 4);
TRELK_CHECK_FIELD(IoConfig, EncoderPolarity, 8);
TRELK_CHECK_FIELD(IoConfig, SensorDebounce, 72);
TRELK_CHECK_FIELD(IoConfig, EStopInput, 74);
TRELK_CHECK_FIELD(IoConfig, AuxWords, 76);
TRELK_CHECK_FIELD(IoConfig, EncoderDebounce, 92);
TRELK_CHECK_FIELD(IoConfig, AnalogSpindleScale, 124);
TRELK_CHECK_FIELD(IoConfig, AuxFloats, 128);
TRELK_CHECK_FIELD(IoConfig, reserved, 140);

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
