#include "commands/arm.h"

#include "api/controller_state.h"
#include "api/notifications.h"
#include "link/acknowledgement.h"
#include "link/reply_check.h"
#include "platform/clock.h"

namespace trelk {

namespace {
// Built in place and also the reception buffer of its acknowledgement, so bytes the
// request does not write carry what the buffer last held; never cleared.
std::uint8_t armDatagram[MAX_REPLY_LENGTH];
}  // namespace

ResultCode SendArmRequest(ControllerState& state, bool arm, std::int32_t armParameter) {
    if (!state.online) {
        PostNotification("ERROR: %s Arm Command Failed. %s is currently Offline", PRODUCT_NAME, PRODUCT_NAME);
        return RESULT_OFFLINE;
    }
    WritePacketHeader(armDatagram, CODE_ARM);
    if (arm) {
        if (state.status.armed != 0) return RESULT_OK;
        WriteHalf(armDatagram, 8, 1);
        WriteHalf(armDatagram, 10, 1);
        WriteWord(armDatagram, 12, state.sessionId);
        WriteHalf(armDatagram, 16, static_cast<std::uint16_t>(armParameter));
    } else {
        WriteHalf(armDatagram, 8, 0);
    }
    DiscardWaitingDatagrams(state.commandEndpoint.get());
    SendDatagram(state.commandEndpoint.get(), state.controllerAddress.c_str(), COMMAND_PORT, armDatagram,
                 ARM_DATAGRAM_LENGTH);
    platform::SleepMilliseconds(ARM_PAUSE_MS);
    std::uint32_t errorCode = 0;
    const AwaitResult result = AwaitAcknowledgement(state.commandEndpoint.get(), armDatagram, CODE_ARM, ARM_TRIES,
                                                    errorCode, state.controllerAddress);
    if (result != AWAIT_ACKNOWLEDGED) {
        PostNotification("ERROR: %s Command Failed. ErrorCode: (%d)", arm ? "Arm" : "Disarm",
                         static_cast<int>(errorCode));
        return ResultFromAwait(result);
    }
    if (arm) {
        PostNotification("%s %s", PRODUCT_NAME, "Armed");
    } else {
        state.disarmRequested = true;
        PostNotification("%s %s", PRODUCT_NAME, "Disarmed");
    }
    return RESULT_OK;
}

}  // namespace trelk
