#include "config/config_loader.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/notifications.h"
#include "config/config_words.h"
#include "config/number_text.h"
#include "config/xml_file.h"

namespace trelk {

namespace {

constexpr const char* ROOT_ELEMENT = "TRELKConfig";

constexpr const char* AXIS_ELEMENTS[AXIS_COUNT] = {"X-Axis", "Y-Axis", "Z-Axis", "A-Axis",
                                                   "B-Axis", "C-Axis", "D-Axis", "E-Axis"};

// Channel element names, written without leading zeros: Channel_03 is no channel.
constexpr const char* CHANNEL_ELEMENTS[ENCODER_CHANNEL_COUNT] = {
    "Channel_0", "Channel_1", "Channel_2",  "Channel_3",  "Channel_4",  "Channel_5",  "Channel_6",  "Channel_7",
    "Channel_8", "Channel_9", "Channel_10", "Channel_11", "Channel_12", "Channel_13", "Channel_14", "Channel_15"};

constexpr std::uint16_t HIGHEST_SENSOR_INPUT = 63;
constexpr std::uint16_t DEFAULT_SENSOR_DEBOUNCE = 5;
constexpr float DEFAULT_ANALOG_SPINDLE_SCALE = 100.0f;
constexpr std::uint16_t AUX_WORD_VALUE = 10;
constexpr std::int32_t DEFAULT_ENCODER_DEBOUNCE = 10;
constexpr std::int32_t HIGHEST_ENCODER_DEBOUNCE = 63;

constexpr const char* SENSOR_HIGH_MESSAGE =
    "ERROR: Invalid Limit Sensor High Index. Valid values: 0 - 63, or -1 (undefined)";
constexpr const char* SENSOR_LOW_MESSAGE =
    "ERROR: Invalid Limit Sensor Low Index. Valid values: 0 - 63, or -1 (undefined)";
constexpr const char* HOME_SENSOR_MESSAGE =
    "Error: Invalid Home Sensor Index. Valid values: 0 - 63, or -1 (undefined)";

// A word that does not fit the string read ends the load; it names the value.
struct ValueTooLong {
    const char* axis;
    const char* key;
    const char* subkey;
};

std::uint16_t LowHalf(std::int32_t value) {
    return static_cast<std::uint16_t>(static_cast<std::uint32_t>(value) & 0xFFFFu);
}

bool IsValidSensorWord(std::uint16_t word) {
    return word == NO_SENSOR || word <= HIGHEST_SENSOR_INPUT;
}

std::int32_t ReadWordCode(CXMLFile& file, const char* axis, const char* key, const char* subkey,
                          std::span<const WordCode> table) {
    char text[32];
    try {
        file.ReadString(axis, key, subkey, text);
    } catch (const CXMLFile::CXMLFileException&) {
        throw ValueTooLong{axis, key, subkey};
    }
    for (char* c = text; *c; ++c) {
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    }
    return CodeOfWord(table, text);
}

// A product beyond the float range gives 0.0, as an overflowing number in the file
// does: no record holds an infinity.
float ScaledAcceleration(float countsPerUnit, float maxAcceleration) {
    if (countsPerUnit == 0.0f || maxAcceleration == 0.0f) return 0.0f;
    const float scaled =
        NearestFloat(static_cast<double>(countsPerUnit) * static_cast<double>(maxAcceleration) / 1'000'000.0);
    return std::isinf(scaled) ? 0.0f : scaled;
}

// Reads one axis in the order of its keys, writing each value as it is read, so
// that a load stopped by a sensor check leaves what was read before it.
// RESULT_OK, or RESULT_INVALID_ARGUMENT after posting the failed check.
ResultCode LoadAxis(CXMLFile& file, const char* axis, AxisConfig& record, PidConfig& pid, bool& useIndexPulse) {
    record.MaxAcceleration = file.ReadFloat(axis, "MaxAcceleration", nullptr, 0.0f);
    record.MaxVelocity = file.ReadFloat(axis, "MaxVelocity", nullptr, 0.0f);
    record.CountsPerUnit = file.ReadFloat(axis, "CountsPerUnit", nullptr, 0.0f);
    record.MaxAccelerationScaled = ScaledAcceleration(record.CountsPerUnit, record.MaxAcceleration);
    record.MaxError_F = file.ReadInt(axis, "MaxError_F", nullptr, 0);
    record.BackLashCounts = file.ReadInt(axis, "BackLashCounts", nullptr, 0);
    record.BackLashSpeed = file.ReadInt(axis, "BackLashSpeed", nullptr, 0);

    std::memset(&pid, 0, sizeof pid);
    pid.P = file.ReadInt(axis, "PID_Filter", "P", 0);
    pid.I = file.ReadInt(axis, "PID_Filter", "I", 0);
    pid.D = file.ReadInt(axis, "PID_Filter", "D", 0);
    pid.VelFeedForward = file.ReadInt(axis, "PID_Filter", "VelFeedForward", 0);
    pid.LowPassFilter = file.ReadInt(axis, "PID_Filter", "LowPassFilter", 0);
    pid.MaxError_F = record.MaxError_F;
    pid.MaxError_I = file.ReadInt(axis, "PID_Filter", "MaxError_I", 0);
    pid.Deadband = file.ReadInt(axis, "PID_Filter", "Deadband", 0);
    pid.Offset = file.ReadInt(axis, "PID_Filter", "Offset", 0);

    record.ControlOutputType = ReadWordCode(file, axis, "ControlOutput", "Type", CONTROL_OUTPUT_TYPES);
    record.ControlOutputIndex = file.ReadInt(axis, "ControlOutput", "Index", 0);
    record.FeedbackSource = ReadWordCode(file, axis, "Feedback", "Source", FEEDBACK_SOURCES);
    record.FeedbackIndex = file.ReadInt(axis, "Feedback", "Index", 0);
    record.FeedbackGain = file.ReadFloat(axis, "Feedback", "Gain", 1.0f);
    record.ControlInputSource = ReadWordCode(file, axis, "ControlInput", "Source", CONTROL_INPUT_SOURCES);
    record.ControlInputIndex = file.ReadInt(axis, "ControlInput", "Index", 0);
    record.ControlInputGain = file.ReadFloat(axis, "ControlInput", "Gain", 1.0f);

    // Soft limits count only when enabled with exactly 1; otherwise the widest
    // range keeps the controller from ever meeting them.
    const std::int32_t softLimitEnable = file.ReadInt(axis, "Limits", "SoftLimitEnable", 0);
    record.SoftLimitHi = file.ReadInt(axis, "Limits", "SoftLimitHi", 0);
    record.SoftLimitLo = file.ReadInt(axis, "Limits", "SoftLimitLo", 0);
    if (softLimitEnable != 1) {
        record.SoftLimitHi = std::numeric_limits<std::int32_t>::max();
        record.SoftLimitLo = std::numeric_limits<std::int32_t>::min();
    }

    record.SensorHi = LowHalf(file.ReadInt(axis, "Limits", "SensorHi", -1));
    if (!IsValidSensorWord(record.SensorHi)) {
        PostNotification("%s", SENSOR_HIGH_MESSAGE);
        return RESULT_INVALID_ARGUMENT;
    }
    record.SensorLo = LowHalf(file.ReadInt(axis, "Limits", "SensorLo", -1));
    if (!IsValidSensorWord(record.SensorLo)) {
        PostNotification("%s", SENSOR_LOW_MESSAGE);
        return RESULT_INVALID_ARGUMENT;
    }
    record.HomeSensorInput = LowHalf(file.ReadInt(axis, "Homing", "SensorInput", -1));
    if (!IsValidSensorWord(record.HomeSensorInput)) {
        PostNotification("%s", HOME_SENSOR_MESSAGE);
        return RESULT_INVALID_ARGUMENT;
    }

    // The limit keys cross over: the low-limit key marks the high-limit word.
    if (file.ReadInt(axis, "Limits", "SensorLoActiveLow", 0) == 1) record.SensorHi |= SENSOR_ACTIVE_LOW;
    if (file.ReadInt(axis, "Limits", "SensorHiActiveLow", 0) == 1) record.SensorLo |= SENSOR_ACTIVE_LOW;
    if (file.ReadInt(axis, "Homing", "SensorActiveLow", 0) == 1) record.HomeSensorInput |= SENSOR_ACTIVE_LOW;
    useIndexPulse = file.ReadInt(axis, "Homing", "UseIndexPulse", 0) != 0;
    return RESULT_OK;
}

void LoadInputsAndOutputs(CXMLFile& file, MachineConfiguration& config) {
    IoConfig& io = config.ioConfig;
    io.SensorDebounce = LowHalf(file.ReadInt("SensorDebounce", nullptr, nullptr, DEFAULT_SENSOR_DEBOUNCE));
    // Any non-zero value marks the E-stop active low; its input number is not checked.
    const std::int32_t eStopActiveLow = file.ReadInt("EStopActiveLow", nullptr, nullptr, 0);
    io.EStopInput = LowHalf(file.ReadInt("EStopInput", nullptr, nullptr, -1));
    if (eStopActiveLow != 0) io.EStopInput |= SENSOR_ACTIVE_LOW;

    io.AnalogSpindleScale = file.ReadFloat("AnalogSpindleScale", nullptr, nullptr, DEFAULT_ANALOG_SPINDLE_SCALE);
    config.analogSpindleScale = io.AnalogSpindleScale;
    for (float& value : io.AuxFloats) value = 0.0f;
    for (std::uint16_t& word : io.AuxWords) word = AUX_WORD_VALUE;

    for (int channel = 0; channel < ENCODER_CHANNEL_COUNT; ++channel) {
        const char* name = CHANNEL_ELEMENTS[channel];
        const std::int32_t polarity = file.ReadInt("EncoderPolarity", name, nullptr, 1);
        io.EncoderPolarity[channel] = polarity == 1 || polarity == -1 ? polarity : 1;
        const std::int32_t debounce = file.ReadInt("EncoderDebounce", name, nullptr, DEFAULT_ENCODER_DEBOUNCE);
        io.EncoderDebounce[channel] = static_cast<std::uint16_t>(
            debounce < 0 || debounce > HIGHEST_ENCODER_DEBOUNCE ? DEFAULT_ENCODER_DEBOUNCE : debounce);
    }
}

}  // namespace

ResultCode LoadXMLConfig(MachineConfiguration& config, const char* path) {
    config.configLoaded = false;
    CXMLFile file(path);
    if (!file.Open(ROOT_ELEMENT)) {
        if (file.Refusal().empty()) {
            PostNotification("ERROR: Load XML Config Failed. Unable to load XML configuration file '%s'", path);
        } else {
            PostNotification("ERROR: Load XML Config Failed. Unable to load XML configuration file '%s': %s", path,
                             file.Refusal().c_str());
        }
        return RESULT_CONFIG_ERROR;
    }

    std::memset(config.axisConfig, 0, sizeof config.axisConfig);
    try {
        for (int axis = 0; axis < AXIS_COUNT; ++axis) {
            const ResultCode result = LoadAxis(file, AXIS_ELEMENTS[axis], config.axisConfig[axis],
                                               config.pidConfig[axis], config.useIndexPulse[axis]);
            if (result != RESULT_OK) return result;
        }
    } catch (const ValueTooLong& value) {
        PostNotification(
            "ERROR: Load XML Config Failed. Value of %s/%s/%s in XML configuration file '%s' is too long "
            "(at most %zu characters)",
            value.axis, value.key, value.subkey, path, CXMLFile::MAX_STRING_LENGTH);
        return RESULT_CONFIG_ERROR;
    }
    LoadInputsAndOutputs(file, config);

    PostNotification("XML Configuration Loaded (%s)", path);
    config.configLoaded = true;
    return RESULT_OK;
}

}  // namespace trelk
