/*
 * Sets the controller's analog and digital outputs and clears axis positions and encoder counts.
 * The analog command waits for the controller's answer and turns it into a result code, while the
 * two clearing commands are sent without waiting, so their RESULT_OK does not mean that the
 * controller has acted. The digital output call sends nothing itself and edits a mask in the link
 * record.
 */
#include "commands/outputs.h"

#include "base/notifications.h"
#include "base/offline_refusal.h"
#include "commands/command_send.h"
#include "commands/finite_argument.h"

namespace trelk {

ResultCode SetDACOutput(const LinkRecord& link, std::int32_t, double voltage, Notifier& notifier,
                        ExchangeHandOff& handOff) {
    if (RefusedOffline(link, "Set DAC Output", notifier)) return RESULT_OFFLINE;
    ResultCode result = RESULT_OK;
    // The finite check has to precede the range test: a NaN compares false with both bounds and
    // would pass it. Exactly 10.0 and -10.0 pass the range test, 10.5 does not.
    if (!AllFinite("Set DAC Output", {{"Voltage", voltage}}, result, notifier)) return result;
    if (voltage > 10.0 || voltage < -10.0) {
        PostNotification(notifier, "ERROR: Set DAC Output Failed. Output Voltage must be between 10V and -10V");
        return RESULT_INVALID_ARGUMENT;
    }
    DacDatagram datagram = CommandDatagram<DacDatagram>(CODE_DAC);
    datagram.channel = 0;
    datagram.voltage = static_cast<float>(voltage);
    const TransactionResult sent =
        SendCommand(link, CommandWithWait(CODE_DAC, link.waits.dac), datagram, notifier, handOff);
    if (!sent.acknowledged()) {
        PostNotification(notifier, "ERROR: Set DAC Output Failed. ErrorCode: (%d)", static_cast<int>(sent.errorCode));
        // The outcome is tested along with the code, so the range message follows only an actual
        // refusal by the controller, not a wait that ended in another way.
        if (sent.outcome == AWAIT_REFUSED && sent.errorCode == DAC_RANGE_ERROR) {
            PostNotification(notifier, "ERROR: Set DAC Output Failed. Voltage must be 0.00V - 10.00V");
        }
        return ResultFromAwait(sent.outcome);
    }
    PostNotification(notifier, "DAC Output Volts set");
    return RESULT_OK;
}

// Port 0 addresses the 32 mask bits directly; ports 11-14 address them in groups of eight. Port
// 13, bit 5 gives (13 - 11) * 8 + 5 = 21, the same output as port 0, bit 21.
ResultCode SetDigitalOutput(LinkRecord& link, std::uint32_t port, std::uint32_t bit, std::int32_t on) {
    if (!link.online) return RESULT_OFFLINE;
    std::uint32_t maskBit = 0;
    if (port == 0) {
        if (bit > 31) return RESULT_INVALID_ARGUMENT;
        maskBit = bit;
    } else {
        if (bit > 7 || port < 11 || port > 14) return RESULT_INVALID_ARGUMENT;
        maskBit = (port - 11) * 8 + bit;
    }
    // Only the low byte of on counts: 1 and -1 switch the output on, 256 switches it off.
    if ((on & 0xFF) != 0) {
        link.digitalOutputMask |= 1u << maskBit;
    } else {
        link.digitalOutputMask &= ~(1u << maskBit);
    }
    return RESULT_OK;
}

ResultCode ClearAxisPosition(const LinkRecord& link, const StatusRecord& status, std::int32_t axis,
                             Notifier& notifier) {
    if (RefusedOffline(link, "Reset Axis Position", notifier)) return RESULT_OFFLINE;
    // Beyond axis 7 the code would clear an encoder channel instead.
    if (axis < 0 || axis > AXIS_COUNT - 1) {
        PostNotification(notifier, "ERROR: Reset Axis Position Failed. Axis number must be from 0 - %d",
                         AXIS_COUNT - 1);
        return RESULT_INVALID_ARGUMENT;
    }
    // Each axis has its own motion flag, so other axes may be moving. The range check must stay
    // ahead of this shift, which a negative axis would make invalid.
    if (status.image.statusFlags & (1u << (STATUS_MOTION_SHIFT + static_cast<unsigned>(axis)))) {
        PostNotification(notifier, "ERROR: Reset Axis Position Failed. Cannot reset while motion is active");
        return RESULT_INVALID_ARGUMENT;
    }
    SendUnacknowledged(link, CommandDatagram<ClearDatagram>(CODE_CLEAR_AXIS_BASE + static_cast<std::uint32_t>(axis)));
    PostNotification(notifier, "Resetting axis %d", axis);
    return RESULT_OK;
}

ResultCode ClearEncoderCounts(const LinkRecord& link, std::int32_t channel, Notifier& notifier) {
    if (RefusedOffline(link, "Reset Encoder Counts", notifier)) return RESULT_OFFLINE;
    // The channel is added to a base code below, so this check keeps the sum within the encoder
    // channels' codes.
    if (channel < 0 || channel > ENCODER_CHANNEL_COUNT - 1) {
        PostNotification(notifier, "ERROR: Reset Encoder Counts Failed. Channel number must be from 0 - %d",
                         ENCODER_CHANNEL_COUNT - 1);
        return RESULT_INVALID_ARGUMENT;
    }
    SendUnacknowledged(link,
                       CommandDatagram<ClearDatagram>(CODE_CLEAR_ENCODER_BASE + static_cast<std::uint32_t>(channel)));
    PostNotification(notifier, "Clearing Encoder Channel");
    return RESULT_OK;
}

}  // namespace trelk
