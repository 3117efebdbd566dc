#pragma once
// Every element the configuration loader reads: its place in the file, how it is
// read, the value a missing or empty element gives, and the values the records take
// as written. The loader reads its keys from these tables only, so a program that
// checks a file, and the document that describes the format, can follow them exactly.
#include <cfloat>
#include <cstdint>
#include <limits>
#include <span>

#include "base/machine_configuration.h"
#include "config/config_words.h"

namespace trelk {

inline constexpr const char* ROOT_ELEMENT = "TRELKConfig";

inline constexpr const char* AXIS_ELEMENTS[AXIS_COUNT] = {"X-Axis", "Y-Axis", "Z-Axis", "A-Axis",
                                                          "B-Axis", "C-Axis", "D-Axis", "E-Axis"};

// Channel element names, written without leading zeros: Channel_03 is no channel.
inline constexpr const char* CHANNEL_ELEMENTS[ENCODER_CHANNEL_COUNT] = {
    "Channel_0", "Channel_1", "Channel_2",  "Channel_3",  "Channel_4",  "Channel_5",  "Channel_6",  "Channel_7",
    "Channel_8", "Channel_9", "Channel_10", "Channel_11", "Channel_12", "Channel_13", "Channel_14", "Channel_15"};

enum class KeyKind { Decimal, Integer, Word };

struct ConfigKey {
    const char* key;     // element below the axis element, or below the root
    const char* subkey;  // element below key, or nullptr
    KeyKind kind;
    double defaultValue;  // what a missing or empty element gives (Decimal, Integer)
    // The values that mean what they say; the loader takes others too, clipped,
    // substituted or read as "off" (Decimal, Integer).
    double lowest;
    double highest;
    const char* unit;  // "" when the value has none
    std::span<const WordCode> words = {};  // Word: the words it knows, compared in upper case
    bool zeroAllowed = true;               // false: only the signs (-1 and 1) mean something
};

inline constexpr double ANY_INT_LOW = std::numeric_limits<std::int32_t>::min();
inline constexpr double ANY_INT_HIGH = std::numeric_limits<std::int32_t>::max();
inline constexpr double ANY_FLOAT_LOW = -FLT_MAX;
inline constexpr double ANY_FLOAT_HIGH = FLT_MAX;
inline constexpr double HIGHEST_INPUT = 63;

// Keys of one axis, below its element, in the order the loader reads them.
enum AxisKey : int {
    AXIS_MAX_ACCELERATION,
    AXIS_MAX_VELOCITY,
    AXIS_COUNTS_PER_UNIT,
    AXIS_MAX_ERROR_F,
    AXIS_BACKLASH_COUNTS,
    AXIS_BACKLASH_SPEED,
    AXIS_PID_P,
    AXIS_PID_I,
    AXIS_PID_D,
    AXIS_PID_VEL_FEED_FORWARD,
    AXIS_PID_LOW_PASS_FILTER,
    AXIS_PID_MAX_ERROR_I,
    AXIS_PID_DEADBAND,
    AXIS_PID_OFFSET,
    AXIS_OUTPUT_TYPE,
    AXIS_OUTPUT_INDEX,
    AXIS_FEEDBACK_SOURCE,
    AXIS_FEEDBACK_INDEX,
    AXIS_FEEDBACK_GAIN,
    AXIS_INPUT_SOURCE,
    AXIS_INPUT_INDEX,
    AXIS_INPUT_GAIN,
    AXIS_SOFT_LIMIT_ENABLE,
    AXIS_SOFT_LIMIT_HI,
    AXIS_SOFT_LIMIT_LO,
    AXIS_SENSOR_HI,
    AXIS_SENSOR_LO,
    AXIS_HOME_SENSOR_INPUT,
    AXIS_SENSOR_LO_ACTIVE_LOW,
    AXIS_SENSOR_HI_ACTIVE_LOW,
    AXIS_HOME_SENSOR_ACTIVE_LOW,
    AXIS_USE_INDEX_PULSE,
    AXIS_KEY_COUNT
};

inline constexpr ConfigKey AXIS_KEYS[AXIS_KEY_COUNT] = {
    {"MaxAcceleration", nullptr, KeyKind::Decimal, 0.0, ANY_FLOAT_LOW, ANY_FLOAT_HIGH, "units/s^2"},
    {"MaxVelocity", nullptr, KeyKind::Decimal, 0.0, ANY_FLOAT_LOW, ANY_FLOAT_HIGH, "units/s"},
    {"CountsPerUnit", nullptr, KeyKind::Decimal, 0.0, ANY_FLOAT_LOW, ANY_FLOAT_HIGH, "counts/unit"},
    {"MaxError_F", nullptr, KeyKind::Integer, 0, ANY_INT_LOW, ANY_INT_HIGH, "counts"},
    {"BackLashCounts", nullptr, KeyKind::Integer, 0, ANY_INT_LOW, ANY_INT_HIGH, "counts"},
    {"BackLashSpeed", nullptr, KeyKind::Integer, 0, ANY_INT_LOW, ANY_INT_HIGH, ""},
    {"PID_Filter", "P", KeyKind::Integer, 0, ANY_INT_LOW, ANY_INT_HIGH, ""},
    {"PID_Filter", "I", KeyKind::Integer, 0, ANY_INT_LOW, ANY_INT_HIGH, ""},
    {"PID_Filter", "D", KeyKind::Integer, 0, ANY_INT_LOW, ANY_INT_HIGH, ""},
    {"PID_Filter", "VelFeedForward", KeyKind::Integer, 0, ANY_INT_LOW, ANY_INT_HIGH, ""},
    {"PID_Filter", "LowPassFilter", KeyKind::Integer, 0, ANY_INT_LOW, ANY_INT_HIGH, ""},
    {"PID_Filter", "MaxError_I", KeyKind::Integer, 0, ANY_INT_LOW, ANY_INT_HIGH, ""},
    {"PID_Filter", "Deadband", KeyKind::Integer, 0, ANY_INT_LOW, ANY_INT_HIGH, "counts"},
    {"PID_Filter", "Offset", KeyKind::Integer, 0, ANY_INT_LOW, ANY_INT_HIGH, ""},
    {"ControlOutput", "Type", KeyKind::Word, 0, 0, 0, "", CONTROL_OUTPUT_TYPES},
    {"ControlOutput", "Index", KeyKind::Integer, 0, ANY_INT_LOW, ANY_INT_HIGH, "channel"},
    {"Feedback", "Source", KeyKind::Word, 0, 0, 0, "", FEEDBACK_SOURCES},
    {"Feedback", "Index", KeyKind::Integer, 0, ANY_INT_LOW, ANY_INT_HIGH, "channel"},
    {"Feedback", "Gain", KeyKind::Decimal, 1.0, ANY_FLOAT_LOW, ANY_FLOAT_HIGH, ""},
    {"ControlInput", "Source", KeyKind::Word, 0, 0, 0, "", CONTROL_INPUT_SOURCES},
    {"ControlInput", "Index", KeyKind::Integer, 0, ANY_INT_LOW, ANY_INT_HIGH, "channel"},
    {"ControlInput", "Gain", KeyKind::Decimal, 1.0, ANY_FLOAT_LOW, ANY_FLOAT_HIGH, ""},
    // Only exactly 1 switches the soft limits on.
    {"Limits", "SoftLimitEnable", KeyKind::Integer, 0, 0, 1, ""},
    {"Limits", "SoftLimitHi", KeyKind::Integer, 0, ANY_INT_LOW, ANY_INT_HIGH, "counts"},
    {"Limits", "SoftLimitLo", KeyKind::Integer, 0, ANY_INT_LOW, ANY_INT_HIGH, "counts"},
    // -1 is no sensor; the loader refuses the file for anything else outside 0-63.
    {"Limits", "SensorHi", KeyKind::Integer, -1, -1, HIGHEST_INPUT, "input"},
    {"Limits", "SensorLo", KeyKind::Integer, -1, -1, HIGHEST_INPUT, "input"},
    {"Homing", "SensorInput", KeyKind::Integer, -1, -1, HIGHEST_INPUT, "input"},
    {"Limits", "SensorLoActiveLow", KeyKind::Integer, 0, 0, 1, ""},
    {"Limits", "SensorHiActiveLow", KeyKind::Integer, 0, 0, 1, ""},
    {"Homing", "SensorActiveLow", KeyKind::Integer, 0, 0, 1, ""},
    {"Homing", "UseIndexPulse", KeyKind::Integer, 0, 0, 1, ""},
};

// Keys below the root, read after the axes.
enum GlobalKey : int {
    GLOBAL_SENSOR_DEBOUNCE,
    GLOBAL_ESTOP_ACTIVE_LOW,
    GLOBAL_ESTOP_INPUT,
    GLOBAL_ANALOG_SPINDLE_SCALE,
    GLOBAL_KEY_COUNT
};

inline constexpr ConfigKey GLOBAL_KEYS[GLOBAL_KEY_COUNT] = {
    {"SensorDebounce", nullptr, KeyKind::Integer, 5, 0, 65535, ""},
    // Any value but 0 marks the E-stop input active low.
    {"EStopActiveLow", nullptr, KeyKind::Integer, 0, 0, 1, ""},
    {"EStopInput", nullptr, KeyKind::Integer, -1, -1, HIGHEST_INPUT, "input"},
    {"AnalogSpindleScale", nullptr, KeyKind::Decimal, 100.0, ANY_FLOAT_LOW, ANY_FLOAT_HIGH, ""},
};

// Keys of one encoder channel: the element below the root, then the channel's
// element (CHANNEL_ELEMENTS) below it.
enum ChannelKey : int { CHANNEL_POLARITY, CHANNEL_DEBOUNCE, CHANNEL_KEY_COUNT };

inline constexpr ConfigKey CHANNEL_KEYS[CHANNEL_KEY_COUNT] = {
    // Anything but 1 and -1 is stored as 1.
    {"EncoderPolarity", nullptr, KeyKind::Integer, 1, -1, 1, "", {}, false},
    // Anything outside 0-63 is stored as 10.
    {"EncoderDebounce", nullptr, KeyKind::Integer, 10, 0, 63, ""},
};

namespace config_keys_check {
template <std::size_t N>
consteval bool EveryKeyNamed(const ConfigKey (&keys)[N]) {
    for (const ConfigKey& key : keys) {
        if (key.key == nullptr) return false;
    }
    return true;
}
static_assert(EveryKeyNamed(AXIS_KEYS) && EveryKeyNamed(GLOBAL_KEYS) && EveryKeyNamed(CHANNEL_KEYS),
              "a key index without its entry");
}  // namespace config_keys_check

}  // namespace trelk
