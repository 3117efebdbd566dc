#include "commands/outputs.h"

#include <array>

#include "base/notifications.h"
#include "base/product.h"
#include "commands/finite_argument.h"
#include "link/reply_check.h"
#include "link/transaction.h"
#include "link/udp_endpoint.h"

namespace trelk {

namespace {
constexpr std::size_t DAC_LENGTH = 16;
constexpr std::size_t CLEAR_LENGTH = 12;
// DAC body.
constexpr std::size_t DAC_CHANNEL = 8;
constexpr std::size_t DAC_VOLTAGE = 12;

void SendUnacknowledged(const LinkRecord& link, std::uint32_t code) {
    std::array<std::uint8_t, CLEAR_LENGTH> datagram{};
    WritePacketHeader(datagram, code);
    SendDatagram(link.commandEndpoint.get(), link.controllerNetworkAddress, COMMAND_PORT, datagram.data(),
                 datagram.size());
}
}  // namespace

ResultCode SetDACOutput(const LinkRecord& link, std::int32_t, double voltage) {
    if (!link.online) {
        PostNotification("ERROR: Set DAC Output Failed. %s is currently Offline", PRODUCT_NAME);
        return RESULT_OFFLINE;
    }
    ResultCode result = RESULT_OK;
    if (!AllFinite("Set DAC Output", {{"Voltage", voltage}}, result)) return result;
    if (voltage > 10.0 || voltage < -10.0) {
        PostNotification("ERROR: Set DAC Output Failed. Output Voltage must be between 10V and -10V");
        return RESULT_INVALID_ARGUMENT;
    }
    std::array<std::uint8_t, MAX_REPLY_LENGTH> buffer{};
    WritePacketHeader(buffer, CODE_DAC);
    wire::StoreU32(buffer, DAC_CHANNEL, 0);
    wire::StoreF32(buffer, DAC_VOLTAGE, static_cast<float>(voltage));
    const TransactionResult sent =
        SendAcknowledged(link, {CODE_DAC, DAC_TRIES}, wire::ConstBytes(buffer).first(DAC_LENGTH), buffer.data());
    if (!sent.acknowledged()) {
        PostNotification("ERROR: Set DAC Output Failed. ErrorCode: (%d)", static_cast<int>(sent.errorCode));
        if (sent.outcome == AWAIT_REFUSED && sent.errorCode == DAC_RANGE_ERROR) {
            PostNotification("ERROR: Set DAC Output Failed. Voltage must be 0.00V - 10.00V");
        }
        return ResultFromAwait(sent.outcome);
    }
    PostNotification("DAC Output Volts set");
    return RESULT_OK;
}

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
    if ((on & 0xFF) != 0) {
        link.digitalOutputMask |= 1u << maskBit;
    } else {
        link.digitalOutputMask &= ~(1u << maskBit);
    }
    return RESULT_OK;
}

ResultCode ClearAxisPosition(const LinkRecord& link, const StatusRecord& status, std::int32_t axis) {
    if (!link.online) {
        PostNotification("ERROR: Reset Axis Position Failed. %s is currently Offline", PRODUCT_NAME);
        return RESULT_OFFLINE;
    }
    // Beyond axis 7 the code would clear an encoder channel instead.
    if (axis < 0 || axis > AXIS_COUNT - 1) {
        PostNotification("ERROR: Reset Axis Position Failed. Axis number must be from 0 - %d", AXIS_COUNT - 1);
        return RESULT_INVALID_ARGUMENT;
    }
    if (status.image.statusFlags & (1u << (STATUS_MOTION_SHIFT + static_cast<unsigned>(axis)))) {
        PostNotification("ERROR: Reset Axis Position Failed. Cannot reset while motion is active");
        return RESULT_INVALID_ARGUMENT;
    }
    SendUnacknowledged(link, CODE_CLEAR_AXIS_BASE + static_cast<std::uint32_t>(axis));
    PostNotification("Resetting axis %d", axis);
    return RESULT_OK;
}

ResultCode ClearEncoderCounts(const LinkRecord& link, std::int32_t channel) {
    if (!link.online) {
        PostNotification("ERROR: Reset Encoder Counts Failed. %s is currently Offline", PRODUCT_NAME);
        return RESULT_OFFLINE;
    }
    if (channel < 0 || channel > ENCODER_CHANNEL_COUNT - 1) {
        PostNotification("ERROR: Reset Encoder Counts Failed. Channel number must be from 0 - %d",
                         ENCODER_CHANNEL_COUNT - 1);
        return RESULT_INVALID_ARGUMENT;
    }
    SendUnacknowledged(link, CODE_CLEAR_ENCODER_BASE + static_cast<std::uint32_t>(channel));
    PostNotification("Clearing Encoder Channel");
    return RESULT_OK;
}

}  // namespace trelk
