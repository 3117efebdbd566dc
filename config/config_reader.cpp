/*
 * Fills the configuration records from an opened XML file, using the key tables for element names
 * and defaults. The axes are read first, each through small helpers that look up a table entry and
 * convert its value; the inputs, outputs and encoder channels follow only if every axis passed. A
 * bad sensor number comes back as a result code, an overlong word as an exception caught in
 * ReadConfiguration, and both end as a result with a message. Values are written straight into the
 * caller's records, so configLoaded alone tells whether they form a complete set.
 */
#include "config/config_reader.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "config/config_keys.h"
#include "config/config_words.h"
#include "config/number_text.h"

namespace trelk {

namespace {

constexpr std::uint16_t HIGHEST_SENSOR_INPUT = static_cast<std::uint16_t>(HIGHEST_INPUT);
constexpr std::uint16_t AUX_WORD_VALUE = 10;
// Taken from the key table, so the substitute for a bad debounce is the same value that a missing
// element gives.
constexpr std::int32_t DEFAULT_ENCODER_DEBOUNCE = static_cast<std::int32_t>(CHANNEL_KEYS[CHANNEL_DEBOUNCE].defaultValue);
constexpr std::int32_t HIGHEST_ENCODER_DEBOUNCE = static_cast<std::int32_t>(CHANNEL_KEYS[CHANNEL_DEBOUNCE].highest);

constexpr const char* SENSOR_HIGH_MESSAGE =
    "ERROR: Invalid Limit Sensor High Index. Valid values: 0 - 63, or -1 (undefined)";
constexpr const char* SENSOR_LOW_MESSAGE =
    "ERROR: Invalid Limit Sensor Low Index. Valid values: 0 - 63, or -1 (undefined)";
constexpr const char* HOME_SENSOR_MESSAGE =
    "Error: Invalid Home Sensor Index. Valid values: 0 - 63, or -1 (undefined)";

// A word that does not fit the string read ends the load; it names the value.
struct ValueTooLong {
    // The pointers refer to constant table strings, so they stay valid while the exception travels
    // up. The message prints all three, so a Word key needs a subkey.
    const char* axis;
    const char* key;
    const char* subkey;
};

// Keeps the low 16 bits: -1 becomes 65535, the word for no sensor, and 5 stays 5.
std::uint16_t LowHalf(std::int32_t value) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
}

// Expects the bare input number, before the active-low flag is added. 63 passes and 64 fails; -2
// arrives as 65534 and fails too.
bool IsValidSensorWord(std::uint16_t word) {
    return word == NO_SENSOR || word <= HIGHEST_SENSOR_INPUT;
}

// One key of an axis (section: the axis element), or of the root (section: the key's
// element, key: the channel element or none).
float ReadDecimal(CXMLFile& file, const char* section, const char* key, const char* subkey, const ConfigKey& entry) {
    return file.ReadFloat(section, key, subkey, static_cast<float>(entry.defaultValue));
}

std::int32_t ReadInteger(CXMLFile& file, const char* section, const char* key, const char* subkey,
                         const ConfigKey& entry) {
    return file.ReadInt(section, key, subkey, static_cast<std::int32_t>(entry.defaultValue));
}

// The enumerator is the row index, so AxisKey and AXIS_KEYS must keep the same order; a row out of
// place would read another element without any error.
float AxisDecimal(CXMLFile& file, const char* axis, AxisKey which) {
    const ConfigKey& entry = AXIS_KEYS[which];
    return ReadDecimal(file, axis, entry.key, entry.subkey, entry);
}

std::int32_t AxisInteger(CXMLFile& file, const char* axis, AxisKey which) {
    const ConfigKey& entry = AXIS_KEYS[which];
    return ReadInteger(file, axis, entry.key, entry.subkey, entry);
}

std::int32_t GlobalInteger(CXMLFile& file, GlobalKey which) {
    return ReadInteger(file, GLOBAL_KEYS[which].key, nullptr, nullptr, GLOBAL_KEYS[which]);
}

// Reads a word and returns its code from the entry's word list. ReadString's exception does not
// say which element was too long, so it is replaced by one that carries the element names.
std::int32_t AxisWordCode(CXMLFile& file, const char* axis, AxisKey which) {
    const ConfigKey& entry = AXIS_KEYS[which];
    char text[32];
    try {
        file.ReadString(axis, entry.key, entry.subkey, text);
    } catch (const CXMLFile::CXMLFileException&) {
        throw ValueTooLong{axis, entry.key, entry.subkey};
    }
    for (char* c = text; *c; ++c) {
        // The list is compared in upper case. Only the letters a-z are changed; other characters
        // reach the comparison as written.
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    }
    return CodeOfWord(entry.words, text);
}

// A product beyond the float range gives 0.0, as an overflowing number in the file
// does: no record holds an infinity.
float ScaledAcceleration(float countsPerUnit, float maxAcceleration) {
    if (countsPerUnit == 0.0f || maxAcceleration == 0.0f) return 0.0f;
    // Worked in double, where the product of two floats cannot overflow, so only the narrowing to
    // float can give an infinity. With 2000 counts per unit and an acceleration of 500, the result
    // is 2000 * 500 / 1000000 = 1.0.
    const float scaled =
        NearestFloat(static_cast<double>(countsPerUnit) * static_cast<double>(maxAcceleration) / 1'000'000.0);
    return std::isinf(scaled) ? 0.0f : scaled;
}

// Reads one axis in the order of its keys, writing each value as it is read, so
// that a load stopped by a sensor check leaves what was read before it.
// RESULT_OK, or RESULT_INVALID_ARGUMENT with the failed check's message.
ResultCode LoadAxis(CXMLFile& file, const char* axis, AxisConfig& record, PidConfig& pid, bool& useIndexPulse,
                    std::string& message) {
    record.MaxAcceleration = AxisDecimal(file, axis, AXIS_MAX_ACCELERATION);
    record.MaxVelocity = AxisDecimal(file, axis, AXIS_MAX_VELOCITY);
    record.CountsPerUnit = AxisDecimal(file, axis, AXIS_COUNTS_PER_UNIT);
    // Needs the two fields read just above, so it has to stay after them.
    record.MaxAccelerationScaled = ScaledAcceleration(record.CountsPerUnit, record.MaxAcceleration);
    record.MaxError_F = AxisInteger(file, axis, AXIS_MAX_ERROR_F);
    record.BackLashCounts = AxisInteger(file, axis, AXIS_BACKLASH_COUNTS);
    record.BackLashSpeed = AxisInteger(file, axis, AXIS_BACKLASH_SPEED);

    // Clears whatever an earlier load left in this record. The axis record needs no such step here
    // because ReadConfiguration clears all of them beforehand.
    std::memset(&pid, 0, sizeof pid);
    pid.P = AxisInteger(file, axis, AXIS_PID_P);
    pid.I = AxisInteger(file, axis, AXIS_PID_I);
    pid.D = AxisInteger(file, axis, AXIS_PID_D);
    pid.VelFeedForward = AxisInteger(file, axis, AXIS_PID_VEL_FEED_FORWARD);
    pid.LowPassFilter = AxisInteger(file, axis, AXIS_PID_LOW_PASS_FILTER);
    // Both records take this limit from the one MaxError_F element, so they cannot disagree.
    pid.MaxError_F = record.MaxError_F;
    pid.MaxError_I = AxisInteger(file, axis, AXIS_PID_MAX_ERROR_I);
    pid.Deadband = AxisInteger(file, axis, AXIS_PID_DEADBAND);
    pid.Offset = AxisInteger(file, axis, AXIS_PID_OFFSET);

    record.ControlOutputType = AxisWordCode(file, axis, AXIS_OUTPUT_TYPE);
    record.ControlOutputIndex = AxisInteger(file, axis, AXIS_OUTPUT_INDEX);
    record.FeedbackSource = AxisWordCode(file, axis, AXIS_FEEDBACK_SOURCE);
    record.FeedbackIndex = AxisInteger(file, axis, AXIS_FEEDBACK_INDEX);
    record.FeedbackGain = AxisDecimal(file, axis, AXIS_FEEDBACK_GAIN);
    record.ControlInputSource = AxisWordCode(file, axis, AXIS_INPUT_SOURCE);
    record.ControlInputIndex = AxisInteger(file, axis, AXIS_INPUT_INDEX);
    record.ControlInputGain = AxisDecimal(file, axis, AXIS_INPUT_GAIN);

    // Soft limits count only when enabled with exactly 1; otherwise the widest
    // range keeps the controller from ever meeting them.
    const std::int32_t softLimitEnable = AxisInteger(file, axis, AXIS_SOFT_LIMIT_ENABLE);
    record.SoftLimitHi = AxisInteger(file, axis, AXIS_SOFT_LIMIT_HI);
    record.SoftLimitLo = AxisInteger(file, axis, AXIS_SOFT_LIMIT_LO);
    // The limits in the file are read and then overwritten: with SoftLimitEnable 0 or 2, a
    // SoftLimitHi of 5000 ends up as 2147483647.
    if (softLimitEnable != 1) {
        record.SoftLimitHi = std::numeric_limits<std::int32_t>::max();
        record.SoftLimitLo = std::numeric_limits<std::int32_t>::min();
    }

    record.SensorHi = LowHalf(AxisInteger(file, axis, AXIS_SENSOR_HI));
    // The word is stored before it is checked, so after a refusal the record still holds the
    // rejected number.
    if (!IsValidSensorWord(record.SensorHi)) {
        message = SENSOR_HIGH_MESSAGE;
        return RESULT_INVALID_ARGUMENT;
    }
    record.SensorLo = LowHalf(AxisInteger(file, axis, AXIS_SENSOR_LO));
    if (!IsValidSensorWord(record.SensorLo)) {
        message = SENSOR_LOW_MESSAGE;
        return RESULT_INVALID_ARGUMENT;
    }
    record.HomeSensorInput = LowHalf(AxisInteger(file, axis, AXIS_HOME_SENSOR_INPUT));
    if (!IsValidSensorWord(record.HomeSensorInput)) {
        message = HOME_SENSOR_MESSAGE;
        return RESULT_INVALID_ARGUMENT;
    }

    // The limit keys cross over: the low-limit key marks the high-limit word.
    if (AxisInteger(file, axis, AXIS_SENSOR_LO_ACTIVE_LOW) == 1) record.SensorHi |= SENSOR_ACTIVE_LOW;
    // The flag is added only after all three numbers have passed their checks. A word of 65535
    // already has every bit set, so an axis without a sensor stays that way even when its
    // active-low key is 1.
    if (AxisInteger(file, axis, AXIS_SENSOR_HI_ACTIVE_LOW) == 1) record.SensorLo |= SENSOR_ACTIVE_LOW;
    if (AxisInteger(file, axis, AXIS_HOME_SENSOR_ACTIVE_LOW) == 1) record.HomeSensorInput |= SENSOR_ACTIVE_LOW;
    // Any non-zero value counts here, unlike the active-low keys above, which need exactly 1.
    useIndexPulse = AxisInteger(file, axis, AXIS_USE_INDEX_PULSE) != 0;
    return RESULT_OK;
}

// Has no failure path: a channel value out of range is replaced instead of ending the load. It
// leaves the I/O block's packet header alone, which SendConfiguration fills in before sending.
void LoadInputsAndOutputs(CXMLFile& file, MachineConfiguration& config) {
    IoConfig& io = config.ioConfig;
    io.SensorDebounce = LowHalf(GlobalInteger(file, GLOBAL_SENSOR_DEBOUNCE));
    // Any non-zero value marks the E-stop active low; its input number is not checked.
    const std::int32_t eStopActiveLow = GlobalInteger(file, GLOBAL_ESTOP_ACTIVE_LOW);
    io.EStopInput = LowHalf(GlobalInteger(file, GLOBAL_ESTOP_INPUT));
    if (eStopActiveLow != 0) io.EStopInput |= SENSOR_ACTIVE_LOW;

    io.AnalogSpindleScale = ReadDecimal(file, GLOBAL_KEYS[GLOBAL_ANALOG_SPINDLE_SCALE].key, nullptr, nullptr,
                                        GLOBAL_KEYS[GLOBAL_ANALOG_SPINDLE_SCALE]);
    // The scale is held twice, in the I/O block that is downloaded and in the configuration
    // itself; code that changes one must change the other.
    config.analogSpindleScale = io.AnalogSpindleScale;
    for (float& value : io.AuxFloats) value = 0.0f;
    for (std::uint16_t& word : io.AuxWords) word = AUX_WORD_VALUE;

    for (int channel = 0; channel < ENCODER_CHANNEL_COUNT; ++channel) {
        const char* name = CHANNEL_ELEMENTS[channel];
        const std::int32_t polarity = ReadInteger(file, CHANNEL_KEYS[CHANNEL_POLARITY].key, name, nullptr, CHANNEL_KEYS[CHANNEL_POLARITY]);
        // Only the sign matters, so 0, 2 or -5 all become 1.
        io.EncoderPolarity[channel] = polarity == 1 || polarity == -1 ? polarity : 1;
        const std::int32_t debounce = ReadInteger(file, CHANNEL_KEYS[CHANNEL_DEBOUNCE].key, name, nullptr, CHANNEL_KEYS[CHANNEL_DEBOUNCE]);
        // 0 and 63 are kept, while -1 and 64 become 10. The range test comes before the cast, so
        // the 16-bit field never receives a wrapped number.
        io.EncoderDebounce[channel] = static_cast<std::uint16_t>(
            debounce < 0 || debounce > HIGHEST_ENCODER_DEBOUNCE ? DEFAULT_ENCODER_DEBOUNCE : debounce);
    }
}

}  // namespace

// The flag is cleared first and set only after the last value is stored, so each early return
// leaves the configuration marked as not loaded. The I/O block is then still the old one, while
// axis records have already been overwritten.
ConfigRead ReadConfiguration(CXMLFile& file, const char* path, MachineConfiguration& config) {
    config.configLoaded = false;
    // All axis records are cleared together. If axis 2 fails, axes 3-7 therefore hold zeros, but
    // their servo filter records keep their earlier contents, since LoadAxis clears those one at a
    // time.
    std::memset(config.axisConfig, 0, sizeof config.axisConfig);
    ConfigRead read;
    try {
        for (int axis = 0; axis < AXIS_COUNT; ++axis) {
            read.result = LoadAxis(file, AXIS_ELEMENTS[axis], config.axisConfig[axis], config.pidConfig[axis],
                                   config.useIndexPulse[axis], read.message);
            if (read.result != RESULT_OK) return read;
        }
    } catch (const ValueTooLong& value) {
        char message[512];
        // snprintf cuts the text to fit the buffer, so a very long path can cost the end of the
        // message but cannot overrun it.
        std::snprintf(message, sizeof message,
                      "ERROR: Load XML Config Failed. Value of %s/%s/%s in XML configuration file '%s' is too long "
                      "(at most %zu characters)",
                      value.axis, value.key, value.subkey, path, CXMLFile::MAX_STRING_LENGTH);
        read.result = RESULT_CONFIG_ERROR;
        read.message = message;
        return read;
    }
    // Can stand outside the try block because it reads only numbers; ValueTooLong comes from
    // AxisWordCode alone.
    LoadInputsAndOutputs(file, config);
    config.configLoaded = true;
    read.result = RESULT_OK;
    return read;
}

}  // namespace trelk
