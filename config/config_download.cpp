#include "config/config_download.h"

#include <cstring>

#include "api/controller_state.h"
#include "api/notifications.h"
#include "commands/arm.h"
#include "link/acknowledgement.h"
#include "link/reply_check.h"
#include "platform/clock.h"

namespace trelk {

namespace {
// One per-axis record in requestBuffer: header, axis index, record at offset 12.
// Bytes 10-11 (and 88-91 of a servo filter datagram) keep what the buffer held.
AwaitResult SendAxisRecord(ControllerState& state, std::uint32_t code, int axis, const void* record,
                           std::size_t recordLength) {
    WritePacketHeader(state.requestBuffer, code);
    WriteHalf(state.requestBuffer, 8, static_cast<std::uint16_t>(axis));
    std::memcpy(state.requestBuffer + 12, record, recordLength);
    DiscardWaitingDatagrams(state.commandEndpoint.get());
    SendDatagram(state.commandEndpoint.get(), state.controllerAddress.c_str(), COMMAND_PORT, state.requestBuffer,
                 AXIS_RECORD_DATAGRAM_LENGTH);
    std::uint32_t errorCode = 0;
    return AwaitAcknowledgement(state.commandEndpoint.get(), state.requestBuffer, code, AXIS_RECORD_TRIES, errorCode,
                                state.controllerAddress);
}
}  // namespace

ResultCode DownloadConfig(ControllerState& state) {
    if (!state.configLoaded) {
        PostNotification("ERROR: Download Config Failed. XML Config is not loaded.");
        return RESULT_CONFIG_ERROR;
    }
    if (!state.online) {
        PostNotification("ERROR: Download Config Failed. %s is currently Offline", PRODUCT_NAME);
        return RESULT_OFFLINE;
    }
    if (state.status.armed != 0) {
        SendArmRequest(state, false, 0);
        PostNotification("ERROR: Download Config Failed. Cannot download config to %s while armed", PRODUCT_NAME);
        return RESULT_WRONG_ARM_STATE;
    }
    SendArmRequest(state, false, 0);

    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        AwaitResult result =
            SendAxisRecord(state, CODE_AXIS_CONFIG, axis, &state.axisConfig[axis], sizeof(AxisConfig));
        if (result != AWAIT_ACKNOWLEDGED) {
            PostNotification("ERROR: Config Failed. Axis(%d) Configuration Download Failed. Download Aborted", axis);
            return ResultFromAwait(result);
        }
        result = SendAxisRecord(state, CODE_PID_CONFIG, axis, &state.pidConfig[axis], sizeof(PidConfig));
        if (result != AWAIT_ACKNOWLEDGED) {
            PostNotification("ERROR: Config Failed. Axis(%d) PID Download Failed. Download Aborted", axis);
            return ResultFromAwait(result);
        }
    }

    state.ioConfig.magic = PACKET_MAGIC;
    state.ioConfig.code = CODE_IO_CONFIG;
    DiscardWaitingDatagrams(state.commandEndpoint.get());
    SendDatagram(state.commandEndpoint.get(), state.controllerAddress.c_str(), COMMAND_PORT, &state.ioConfig,
                 sizeof(IoConfig));
    platform::SleepMilliseconds(IO_RECORD_PAUSE_MS);
    std::uint32_t errorCode = 0;
    const AwaitResult result = AwaitAcknowledgement(state.commandEndpoint.get(), state.receiveBuffer, CODE_IO_CONFIG,
                                                    IO_RECORD_TRIES, errorCode, state.controllerAddress);
    if (result != AWAIT_ACKNOWLEDGED) {
        PostNotification("ERROR: Encoder Polarity Download Failed. Download Aborted");
        return ResultFromAwait(result);
    }
    PostNotification("Configuration Downloaded Success");
    return RESULT_OK;
}

}  // namespace trelk
