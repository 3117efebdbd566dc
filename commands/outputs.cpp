#include "commands/outputs.h"

#include <array>

#include "api/controller_state.h"
#include "api/notifications.h"
#include "link/acknowledgement.h"
#include "link/reply_check.h"

namespace trelk {

namespace {
constexpr std::size_t DAC_LENGTH = 16;
constexpr std::size_t CLEAR_LENGTH = 12;

void SendUnacknowledged(ControllerState& state, std::uint32_t code) {
    std::array<std::uint8_t, CLEAR_LENGTH> datagram{};
    WritePacketHeader(datagram.data(), code);
    SendDatagram(state.commandEndpoint.get(), state.controllerAddress.c_str(), COMMAND_PORT, datagram.data(),
                 datagram.size());
}
}  // namespace

ResultCode SetDACOutput(ControllerState& state, std::int32_t, double voltage) {
    if (!state.online) {
        PostNotification("ERROR: Set DAC Output Failed. %s is currently Offline", PRODUCT_NAME);
        return RESULT_OFFLINE;
    }
    // Written as the two comparisons so that a voltage that is not a number passes.
    if (voltage > 10.0 || voltage < -10.0) {
        PostNotification("ERROR: Set DAC Output Failed. Output Voltage must be between 10V and -10V");
        return RESULT_INVALID_ARGUMENT;
    }
    std::array<std::uint8_t, MAX_REPLY_LENGTH> buffer{};
    WritePacketHeader(buffer.data(), CODE_DAC);
    WriteWord(buffer.data(), 8, 0);
    WriteFloat(buffer.data(), 12, static_cast<float>(voltage));
    DiscardWaitingDatagrams(state.commandEndpoint.get());
    SendDatagram(state.commandEndpoint.get(), state.controllerAddress.c_str(), COMMAND_PORT, buffer.data(),
                 DAC_LENGTH);
    std::uint32_t errorCode = 0;
    const AwaitResult await = AwaitAcknowledgement(state.commandEndpoint.get(), buffer.data(), CODE_DAC, DAC_TRIES,
                                                   errorCode, state.controllerAddress);
    if (await != AWAIT_ACKNOWLEDGED) {
        PostNotification("ERROR: Set DAC Output Failed. ErrorCode: (%d)", static_cast<int>(errorCode));
        if (await == AWAIT_REFUSED && errorCode == DAC_RANGE_ERROR) {
            PostNotification("ERROR: Set DAC Output Failed. Voltage must be 0.00V - 10.00V");
        }
        return ResultFromAwait(await);
    }
    PostNotification("DAC Output Volts set");
    return RESULT_OK;
}

ResultCode SetDigitalOutput(ControllerState& state, std::uint32_t port, std::uint32_t bit, std::int32_t on) {
    if (!state.online) return RESULT_OFFLINE;
    std::uint32_t maskBit = 0;
    if (port == 0) {
        if (bit > 31) return RESULT_INVALID_ARGUMENT;
        maskBit = bit;
    } else {
        if (bit > 7 || port < 11 || port > 14) return RESULT_INVALID_ARGUMENT;
        maskBit = (port - 11) * 8 + bit;
    }
    if ((on & 0xFF) != 0) {
        state.digitalOutputMask |= 1u << maskBit;
    } else {
        state.digitalOutputMask &= ~(1u << maskBit);
    }
    return RESULT_OK;
}

ResultCode ClearAxisPosition(ControllerState& state, std::int32_t axis) {
    if (!state.online) {
        PostNotification("ERROR: Reset Axis Position Failed. %s is currently Offline", PRODUCT_NAME);
        return RESULT_OFFLINE;
    }
    // Beyond axis 7 the code would clear an encoder channel instead.
    if (axis < 0 || axis > AXIS_COUNT - 1) {
        PostNotification("ERROR: Reset Axis Position Failed. Axis number must be from 0 - %d", AXIS_COUNT - 1);
        return RESULT_INVALID_ARGUMENT;
    }
    if (state.status.statusFlags & (1u << (STATUS_MOTION_SHIFT + static_cast<unsigned>(axis)))) {
        PostNotification("ERROR: Reset Axis Position Failed. Cannot reset while motion is active");
        return RESULT_INVALID_ARGUMENT;
    }
    SendUnacknowledged(state, CODE_CLEAR_AXIS_BASE + static_cast<std::uint32_t>(axis));
    PostNotification("Resetting axis %d", axis);
    return RESULT_OK;
}

ResultCode ClearEncoderCounts(ControllerState& state, std::int32_t channel) {
    if (!state.online) {
        PostNotification("ERROR: Reset Encoder Counts Failed. %s is currently Offline", PRODUCT_NAME);
        return RESULT_OFFLINE;
    }
    if (channel < 0 || channel > ENCODER_CHANNEL_COUNT - 1) {
        PostNotification("ERROR: Reset Encoder Counts Failed. Channel number must be from 0 - %d",
                         ENCODER_CHANNEL_COUNT - 1);
        return RESULT_INVALID_ARGUMENT;
    }
    SendUnacknowledged(state, CODE_CLEAR_ENCODER_BASE + static_cast<std::uint32_t>(channel));
    PostNotification("Clearing Encoder Channel");
    return RESULT_OK;
}

}  // namespace trelk
