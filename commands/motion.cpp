#include "commands/motion.h"

#include <array>

#include "api/controller_state.h"
#include "api/notifications.h"
#include "link/acknowledgement.h"
#include "link/reply_check.h"
#include "platform/clock.h"

namespace trelk {

namespace {
using CommandBuffer = std::array<std::uint8_t, MAX_REPLY_LENGTH>;

constexpr std::size_t MOVE_LENGTH = 28;
constexpr std::size_t CANCEL_LENGTH = 32;
constexpr std::size_t HOMING_LENGTH = 32;
constexpr std::size_t HOME_IN_PLACE_LENGTH = 32;

// Online, then arm state, then axis range; each failure posts its own text.
bool PassesMotionChecks(const ControllerState& state, const char* action, std::uint32_t axis, ResultCode& result) {
    if (!state.online) {
        PostNotification("ERROR: %s Failed. %s is currently Offline", action, PRODUCT_NAME);
        result = RESULT_OFFLINE;
        return false;
    }
    if (state.status.armed == 0) {
        PostNotification("ERROR: %s Failed. %s is currently Disarmed", action, PRODUCT_NAME);
        result = RESULT_WRONG_ARM_STATE;
        return false;
    }
    if (axis > AXIS_COUNT - 1) {
        PostNotification("ERROR: %s Failed. Axis number must be from 0 - %d", action, AXIS_COUNT - 1);
        result = RESULT_INVALID_ARGUMENT;
        return false;
    }
    return true;
}

AwaitResult SendAndAwait(ControllerState& state, CommandBuffer& buffer, std::size_t length, std::uint32_t code,
                         int tries, unsigned pauseMs, std::uint32_t& errorCode) {
    DiscardWaitingDatagrams(state.commandEndpoint.get());
    SendDatagram(state.commandEndpoint.get(), state.controllerAddress.c_str(), COMMAND_PORT, buffer.data(), length);
    if (pauseMs > 0) platform::SleepMilliseconds(pauseMs);
    return AwaitAcknowledgement(state.commandEndpoint.get(), buffer.data(), code, tries, errorCode,
                                state.controllerAddress);
}
}  // namespace

std::uint32_t HomingModeWord(bool homeSensor, bool indexPulse, bool reverse) {
    return (homeSensor ? 20u : 40u) + (indexPulse ? 0x400u : 0u) + (reverse ? 0x200u : 0u);
}

ResultCode ExecuteMove(ControllerState& state, std::uint32_t axis, double position, double speed,
                       double acceleration, std::int32_t moveType, std::int32_t sequenceId) {
    ResultCode result = RESULT_OK;
    if (!PassesMotionChecks(state, "Execute Motion", axis, result)) return result;
    CommandBuffer buffer{};
    WritePacketHeader(buffer.data(), CODE_MOVE);
    WriteHalf(buffer.data(), 8, static_cast<std::uint16_t>(moveType));
    WriteHalf(buffer.data(), 10, static_cast<std::uint16_t>(axis));
    WriteFloat(buffer.data(), 12, static_cast<float>(position));
    WriteFloat(buffer.data(), 16, static_cast<float>(acceleration));
    // The move rounds the speed to a float first, then converts it to units per second.
    WriteFloat(buffer.data(), 20, static_cast<float>(speed) / 60.0f);
    WriteWord(buffer.data(), 24, static_cast<std::uint32_t>(sequenceId));
    float& countsPerUnit = state.axisConfig[axis].CountsPerUnit;
    if (countsPerUnit == 0.0f) countsPerUnit = 1.0f;
    std::uint32_t errorCode = 0;
    const AwaitResult await = SendAndAwait(state, buffer, MOVE_LENGTH, CODE_MOVE, MOTION_TRIES, 0, errorCode);
    if (await != AWAIT_ACKNOWLEDGED) {
        PostNotification("ERROR: Execute Motion Failed. ErrorCode: (%d)", static_cast<int>(errorCode));
        return ResultFromAwait(await);
    }
    PostNotification("Starting motion (ID: %d)", sequenceId);
    return RESULT_OK;
}

ResultCode CancelMove(ControllerState& state, std::uint32_t axis, std::int32_t cancelOption) {
    ResultCode result = RESULT_OK;
    if (!PassesMotionChecks(state, "Cancel Motion", axis, result)) return result;
    const std::uint32_t code = (cancelOption & 0xFF) != 0 ? CODE_CANCEL_OPTION : CODE_CANCEL;
    CommandBuffer buffer{};
    WritePacketHeader(buffer.data(), code);
    WriteWord(buffer.data(), 8, axis);
    std::uint32_t errorCode = 0;
    const AwaitResult await = SendAndAwait(state, buffer, CANCEL_LENGTH, code, MOTION_TRIES, 0, errorCode);
    if (await != AWAIT_ACKNOWLEDGED) {
        PostNotification("ERROR: Cancel Motion Failed. ErrorCode: (%X)", errorCode);
        return ResultFromAwait(await);
    }
    return RESULT_OK;
}

ResultCode ExecuteHoming(ControllerState& state, std::uint32_t axis, double position, double speed,
                         double acceleration, std::int32_t reverse) {
    ResultCode result = RESULT_OK;
    if (!PassesMotionChecks(state, "Execute Homing", axis, result)) return result;
    const bool homeSensor = state.axisConfig[axis].HomeSensorInput != NO_SENSOR;
    const bool indexPulse = state.useIndexPulse[axis];
    CommandBuffer buffer{};
    if (!homeSensor && !indexPulse) {
        PostNotification("WARNING: 'Home Sensor' or 'Index Pulse' not used, executing home in place");
        WritePacketHeader(buffer.data(), CODE_HOME_IN_PLACE);
        WriteWord(buffer.data(), 8, axis);
        WriteFloat(buffer.data(), 12, static_cast<float>(position));
        SendDatagram(state.commandEndpoint.get(), state.controllerAddress.c_str(), COMMAND_PORT, buffer.data(),
                     HOME_IN_PLACE_LENGTH);
        return RESULT_OK;
    }
    WritePacketHeader(buffer.data(), CODE_HOMING);
    WriteFloat(buffer.data(), 8, static_cast<float>(position));
    // Homing converts to units per second before rounding to a float.
    WriteFloat(buffer.data(), 12, static_cast<float>(speed / 60.0));
    WriteFloat(buffer.data(), 16, static_cast<float>(acceleration));
    WriteWord(buffer.data(), 20, HomingModeWord(homeSensor, indexPulse, (reverse & 0xFF) != 0));
    buffer[24] = static_cast<std::uint8_t>(axis);
    std::uint32_t errorCode = 0;
    const AwaitResult await =
        SendAndAwait(state, buffer, HOMING_LENGTH, CODE_HOMING, HOMING_TRIES, HOMING_PAUSE_MS, errorCode);
    if (await != AWAIT_ACKNOWLEDGED) {
        PostNotification(
            "ERROR: Execute Homing Sequence Failed. ErrorCode: (%d). Try homing again or Jog Axis to move away from "
            "Index pulse and/or home sensor",
            static_cast<int>(errorCode));
        return ResultFromAwait(await);
    }
    return RESULT_OK;
}

}  // namespace trelk
