#include "commands/motion.h"

#include <array>

#include "base/notifications.h"
#include "base/product.h"
#include "commands/finite_argument.h"
#include "link/reply_check.h"
#include "link/transaction.h"
#include "link/udp_endpoint.h"

namespace trelk {

namespace {
using CommandBuffer = std::array<std::uint8_t, MAX_REPLY_LENGTH>;

constexpr std::size_t MOVE_LENGTH = 28;
constexpr std::size_t CANCEL_LENGTH = 32;
constexpr std::size_t HOMING_LENGTH = 32;
constexpr std::size_t HOME_IN_PLACE_LENGTH = 32;

// Move body.
constexpr std::size_t MOVE_TYPE = 8;
constexpr std::size_t MOVE_AXIS = 10;
constexpr std::size_t MOVE_POSITION = 12;
constexpr std::size_t MOVE_ACCELERATION = 16;
constexpr std::size_t MOVE_SPEED = 20;
constexpr std::size_t MOVE_SEQUENCE_ID = 24;
// Cancel body.
constexpr std::size_t CANCEL_AXIS = 8;
// Home-in-place body.
constexpr std::size_t HOME_IN_PLACE_AXIS = 8;
constexpr std::size_t HOME_IN_PLACE_POSITION = 12;
// Homing body.
constexpr std::size_t HOMING_POSITION = 8;
constexpr std::size_t HOMING_SPEED = 12;
constexpr std::size_t HOMING_ACCELERATION = 16;
constexpr std::size_t HOMING_MODE = 20;
constexpr std::size_t HOMING_AXIS = 24;

// Online, then arm state, then axis range; each failure posts its own text.
bool PassesMotionChecks(const LinkRecord& link, const StatusRecord& status, const char* action, std::uint32_t axis,
                        ResultCode& result) {
    if (!link.online) {
        PostNotification("ERROR: %s Failed. %s is currently Offline", action, PRODUCT_NAME);
        result = RESULT_OFFLINE;
        return false;
    }
    if (status.image.armed == 0) {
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

// The command's own buffer is also the reception buffer of its answer.
TransactionResult Send(const LinkRecord& link, const AcknowledgedCommand& command, CommandBuffer& buffer,
                       std::size_t length) {
    return SendAcknowledged(link, command, wire::ConstBytes(buffer).first(length), buffer.data());
}
}  // namespace

std::uint32_t HomingModeWord(bool homeSensor, bool indexPulse, bool reverse) {
    return (homeSensor ? 20u : 40u) + (indexPulse ? 0x400u : 0u) + (reverse ? 0x200u : 0u);
}

ResultCode ExecuteMove(const LinkRecord& link, const StatusRecord& status, MachineConfiguration& config,
                       std::uint32_t axis, double position, double speed, double acceleration, std::int32_t moveType,
                       std::int32_t sequenceId) {
    ResultCode result = RESULT_OK;
    if (!PassesMotionChecks(link, status, "Execute Motion", axis, result)) return result;
    if (!AllFinite("Execute Motion", {{"Position", position}, {"Speed", speed}, {"Acceleration", acceleration}},
                   result))
        return result;
    CommandBuffer buffer{};
    WritePacketHeader(buffer, CODE_MOVE);
    wire::StoreU16(buffer, MOVE_TYPE, static_cast<std::uint16_t>(moveType));
    wire::StoreU16(buffer, MOVE_AXIS, static_cast<std::uint16_t>(axis));
    wire::StoreF32(buffer, MOVE_POSITION, static_cast<float>(position));
    wire::StoreF32(buffer, MOVE_ACCELERATION, static_cast<float>(acceleration));
    // The move rounds the speed to a float first, then converts it to units per second.
    wire::StoreF32(buffer, MOVE_SPEED, static_cast<float>(speed) / 60.0f);
    wire::StoreI32(buffer, MOVE_SEQUENCE_ID, sequenceId);
    float& countsPerUnit = config.axisConfig[axis].CountsPerUnit;
    if (countsPerUnit == 0.0f) countsPerUnit = 1.0f;
    const TransactionResult sent = Send(link, {CODE_MOVE, MOTION_TRIES}, buffer, MOVE_LENGTH);
    if (!sent.acknowledged()) {
        PostNotification("ERROR: Execute Motion Failed. ErrorCode: (%d)", static_cast<int>(sent.errorCode));
        return ResultFromAwait(sent.outcome);
    }
    PostNotification("Starting motion (ID: %d)", sequenceId);
    return RESULT_OK;
}

ResultCode CancelMove(const LinkRecord& link, const StatusRecord& status, std::uint32_t axis,
                      std::int32_t cancelOption) {
    ResultCode result = RESULT_OK;
    if (!PassesMotionChecks(link, status, "Cancel Motion", axis, result)) return result;
    const std::uint32_t code = (cancelOption & 0xFF) != 0 ? CODE_CANCEL_OPTION : CODE_CANCEL;
    CommandBuffer buffer{};
    WritePacketHeader(buffer, code);
    wire::StoreU32(buffer, CANCEL_AXIS, axis);
    const TransactionResult sent = Send(link, {code, MOTION_TRIES}, buffer, CANCEL_LENGTH);
    if (!sent.acknowledged()) {
        PostNotification("ERROR: Cancel Motion Failed. ErrorCode: (%X)", sent.errorCode);
        return ResultFromAwait(sent.outcome);
    }
    return RESULT_OK;
}

ResultCode ExecuteHoming(const LinkRecord& link, const StatusRecord& status, const MachineConfiguration& config,
                         std::uint32_t axis, double position, double speed, double acceleration,
                         std::int32_t reverse) {
    ResultCode result = RESULT_OK;
    if (!PassesMotionChecks(link, status, "Execute Homing", axis, result)) return result;
    // Also where home in place sends only the position: such a value is the caller's fault either way.
    if (!AllFinite("Execute Homing", {{"Position", position}, {"Speed", speed}, {"Acceleration", acceleration}},
                   result))
        return result;
    const bool homeSensor = config.axisConfig[axis].HomeSensorInput != NO_SENSOR;
    const bool indexPulse = config.useIndexPulse[axis];
    CommandBuffer buffer{};
    if (!homeSensor && !indexPulse) {
        PostNotification("WARNING: 'Home Sensor' or 'Index Pulse' not used, executing home in place");
        WritePacketHeader(buffer, CODE_HOME_IN_PLACE);
        wire::StoreU32(buffer, HOME_IN_PLACE_AXIS, axis);
        wire::StoreF32(buffer, HOME_IN_PLACE_POSITION, static_cast<float>(position));
        SendDatagram(link.commandEndpoint.get(), link.controllerNetworkAddress, COMMAND_PORT, buffer.data(),
                     HOME_IN_PLACE_LENGTH);
        return RESULT_OK;
    }
    WritePacketHeader(buffer, CODE_HOMING);
    wire::StoreF32(buffer, HOMING_POSITION, static_cast<float>(position));
    // Homing converts to units per second before rounding to a float.
    wire::StoreF32(buffer, HOMING_SPEED, static_cast<float>(speed / 60.0));
    wire::StoreF32(buffer, HOMING_ACCELERATION, static_cast<float>(acceleration));
    wire::StoreU32(buffer, HOMING_MODE, HomingModeWord(homeSensor, indexPulse, (reverse & 0xFF) != 0));
    wire::StoreU8(buffer, HOMING_AXIS, static_cast<std::uint8_t>(axis));
    const TransactionResult sent = Send(link, {CODE_HOMING, HOMING_TRIES, HOMING_PAUSE_MS}, buffer, HOMING_LENGTH);
    if (!sent.acknowledged()) {
        PostNotification(
            "ERROR: Execute Homing Sequence Failed. ErrorCode: (%d). Try homing again or Jog Axis to move away from "
            "Index pulse and/or home sensor",
            static_cast<int>(sent.errorCode));
        return ResultFromAwait(sent.outcome);
    }
    return RESULT_OK;
}

}  // namespace trelk
