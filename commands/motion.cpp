/*
 * Checks motion requests and sends each to the controller as a single datagram. Moves, cancels and
 * homings pass PassesMotionChecks first, and the two that carry positions and rates also pass
 * AllFinite, so a refused request sends nothing and leaves the configuration alone. The fields are
 * then converted to their wire types and SendCommand waits for the answer; home in place alone
 * goes out without one. Refusals and failures come back as a ResultCode beside a notification.
 */
#include "commands/motion.h"

#include "base/notifications.h"
#include "base/offline_refusal.h"
#include "base/product.h"
#include "commands/command_send.h"
#include "commands/finite_argument.h"

namespace trelk {

namespace {
// Online, then arm state, then axis range; each failure posts its own text.
bool PassesMotionChecks(const LinkRecord& link, const StatusRecord& status, const char* action, std::uint32_t axis,
                        ResultCode& result, Notifier& notifier) {
    if (RefusedOffline(link, action, notifier)) {
        result = RESULT_OFFLINE;
        return false;
    }
    if (status.image.armed == 0) {
        PostNotification(notifier, "ERROR: %s Failed. %s is currently Disarmed", action, PRODUCT_NAME);
        result = RESULT_WRONG_ARM_STATE;
        return false;
    }
    // Has to pass before a caller indexes the per-axis configuration with axis. The value is
    // unsigned, so a -1 converted on the way in arrives as 4294967295 and is refused here.
    if (axis > AXIS_COUNT - 1) {
        PostNotification(notifier, "ERROR: %s Failed. Axis number must be from 0 - %d", action, AXIS_COUNT - 1);
        result = RESULT_INVALID_ARGUMENT;
        return false;
    }
    return true;
}

}  // namespace

std::uint32_t HomingModeWord(bool homeSensor, bool indexPulse, bool reverse) {
    // The parts share no bits, so adding them works like an OR: sensor, index pulse and reverse
    // give 20 + 1024 + 512 = 1556 (0x614), index pulse alone 40 + 1024 = 1064 (0x428).
    return (homeSensor ? 20u : 40u) + (indexPulse ? 0x400u : 0u) + (reverse ? 0x200u : 0u);
}

ResultCode ExecuteMove(const LinkRecord& link, const StatusRecord& status, MachineConfiguration& config,
                       std::uint32_t axis, double position, double speed, double acceleration, std::int32_t moveType,
                       std::int32_t sequenceId, Notifier& notifier, ExchangeHandOff& handOff) {
    ResultCode result = RESULT_OK;
    if (!PassesMotionChecks(link, status, "Execute Motion", axis, result, notifier)) return result;
    if (!AllFinite("Execute Motion", {{"Position", position}, {"Speed", speed}, {"Acceleration", acceleration}},
                   result, notifier))
        return result;
    MoveDatagram datagram = CommandDatagram<MoveDatagram>(CODE_MOVE);
    datagram.moveType = static_cast<std::uint16_t>(moveType);
    datagram.axis = static_cast<std::uint16_t>(axis);
    datagram.position = static_cast<float>(position);
    // Acceleration goes out undivided, unlike the speed: a move with speed 600 and acceleration
    // 100 sends 10 and 100.
    datagram.acceleration = static_cast<float>(acceleration);
    // The move rounds the speed to a float first, then converts it to units per second.
    datagram.speed = static_cast<float>(speed) / 60.0f;
    datagram.sequenceId = sequenceId;
    // The only use of config in a move. It relies on the range check above for a valid index and
    // comes before the send, so it happens even when the controller never answers.
    MendCountsPerUnit(config.axisConfig[axis]);
    const TransactionResult sent =
        SendCommand(link, CommandWithWait(CODE_MOVE, link.waits.motion), datagram, notifier, handOff);
    if (!sent.acknowledged()) {
        PostNotification(notifier, "ERROR: Execute Motion Failed. ErrorCode: (%d)", static_cast<int>(sent.errorCode));
        return ResultFromAwait(sent.outcome);
    }
    // Reached once the controller has acknowledged the command; the call does not wait for the
    // axis to arrive.
    PostNotification(notifier, "Starting motion (ID: %d)", sequenceId);
    return RESULT_OK;
}

ResultCode CancelMove(const LinkRecord& link, const StatusRecord& status, std::uint32_t axis,
                      std::int32_t cancelOption, Notifier& notifier, ExchangeHandOff& handOff) {
    ResultCode result = RESULT_OK;
    if (!PassesMotionChecks(link, status, "Cancel Motion", axis, result, notifier)) return result;
    // Only the low byte of cancelOption counts: 1 selects CODE_CANCEL_OPTION, while 256 has a zero
    // low byte and selects CODE_CANCEL. The same code goes into the datagram and into the wait for
    // its answer.
    const std::uint32_t code = (cancelOption & 0xFF) != 0 ? CODE_CANCEL_OPTION : CODE_CANCEL;
    CancelDatagram datagram = CommandDatagram<CancelDatagram>(code);
    datagram.axis = axis;
    const TransactionResult sent =
        SendCommand(link, CommandWithWait(code, link.waits.motion), datagram, notifier, handOff);
    if (!sent.acknowledged()) {
        PostNotification(notifier, "ERROR: Cancel Motion Failed. ErrorCode: (%X)", sent.errorCode);
        return ResultFromAwait(sent.outcome);
    }
    return RESULT_OK;
}

ResultCode ExecuteHoming(const LinkRecord& link, const StatusRecord& status, const MachineConfiguration& config,
                         std::uint32_t axis, double position, double speed, double acceleration,
                         std::int32_t reverse, Notifier& notifier, ExchangeHandOff& handOff) {
    ResultCode result = RESULT_OK;
    if (!PassesMotionChecks(link, status, "Execute Homing", axis, result, notifier)) return result;
    // Also where home in place sends only the position: such a value is the caller's fault either way.
    if (!AllFinite("Execute Homing", {{"Position", position}, {"Speed", speed}, {"Acceleration", acceleration}},
                   result, notifier))
        return result;
    const bool homeSensor = config.axisConfig[axis].HomeSensorInput != NO_SENSOR;
    const bool indexPulse = config.useIndexPulse[axis];
    // With neither reference in use there is nothing to search for, so speed, acceleration and
    // reverse are ignored. RESULT_OK on this path means only that the datagram was handed to the
    // send, not that the controller took it.
    if (!homeSensor && !indexPulse) {
        PostNotification(notifier, "WARNING: 'Home Sensor' or 'Index Pulse' not used, executing home in place");
        HomeInPlaceDatagram inPlace = CommandDatagram<HomeInPlaceDatagram>(CODE_HOME_IN_PLACE);
        inPlace.axis = axis;
        inPlace.position = static_cast<float>(position);
        SendUnacknowledged(link, inPlace);
        return RESULT_OK;
    }
    HomingDatagram datagram = CommandDatagram<HomingDatagram>(CODE_HOMING);
    datagram.position = static_cast<float>(position);
    // Homing converts to units per second before rounding to a float.
    datagram.speed = static_cast<float>(speed / 60.0);
    datagram.acceleration = static_cast<float>(acceleration);
    // As with cancelOption, only the low byte of reverse is tested.
    datagram.mode = HomingModeWord(homeSensor, indexPulse, (reverse & 0xFF) != 0);
    datagram.axis = static_cast<std::uint8_t>(axis);
    const TransactionResult sent =
        SendCommand(link, CommandWithWait(CODE_HOMING, link.waits.homing), datagram, notifier, handOff);
    if (!sent.acknowledged()) {
        PostNotification(notifier,
            "ERROR: Execute Homing Sequence Failed. ErrorCode: (%d). Try homing again or Jog Axis to move away from "
            "Index pulse and/or home sensor",
            static_cast<int>(sent.errorCode));
        return ResultFromAwait(sent.outcome);
    }
    return RESULT_OK;
}

}  // namespace trelk
