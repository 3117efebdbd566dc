#include "link/data_exchange.h"

#include <cstddef>
#include <cstring>

#include "api/controller_state.h"
#include "api/millisecond_clock.h"
#include "api/notifications.h"
#include "link/connection.h"
#include "link/disarm_report.h"
#include "link/reply_check.h"

namespace trelk {

namespace {
constexpr std::uint32_t STATUS_REPLY = CODE_STATUS_REPLY | ACK_FLAG;
constexpr std::uint32_t FIRMWARE_REFUSED = CODE_STATUS_REPLY | REFUSED_FLAGS;
constexpr long READY_CHECK_MICROSECONDS = 10;

// Writes only the request's own fields; the rest of the shared buffer is sent as it lies.
void BuildStatusRequest(ControllerState& state) {
    std::uint8_t* request = state.requestBuffer;
    WritePacketHeader(request, CODE_DATA_EXCHANGE);
    WriteWord(request, offsetof(StatusRequest, digitalOutputMask), state.digitalOutputMask);
    WriteWord(request, offsetof(StatusRequest, zero0), 0);
    std::memset(request + offsetof(StatusRequest, allOnes), 0xFF, sizeof(StatusRequest::allOnes));
    WriteWord(request, offsetof(StatusRequest, zero1), 0);
}

void DetectMovingAxes(ControllerState& state, const StatusImage& next) {
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        const std::int32_t delta = static_cast<std::int32_t>(static_cast<std::uint32_t>(next.position[axis]) -
                                                             static_cast<std::uint32_t>(state.status.position[axis]));
        const std::uint32_t distance =
            delta < 0 ? 0u - static_cast<std::uint32_t>(delta) : static_cast<std::uint32_t>(delta);
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << axis);
        if (distance > static_cast<std::uint32_t>(state.movingThreshold[axis])) {
            state.movingBits |= bit;
        } else {
            state.movingBits &= static_cast<std::uint16_t>(~bit);
        }
    }
}
}  // namespace

ResultCode DataExchange(ControllerState& state) {
    if (!state.online) {
        PostNotification("ERROR: Data Exchange Failed. %s is currently Offline", PRODUCT_NAME);
        return RESULT_OFFLINE;
    }
    BuildStatusRequest(state);
    SendDatagram(state.cyclicEndpoint.get(), state.controllerAddress.c_str(), COMMAND_PORT, state.requestBuffer,
                 STATUS_REQUEST_LENGTH);

    const std::uint32_t now = MillisecondClock(state);
    if (now - state.lastReplyTime > state.linkTimeout) {
        PostNotification("ERROR: Connection has timed out.");
        DisconnectController(state);
        return RESULT_OFFLINE;
    }

    std::uint32_t controller = 0;
    platform::ParseIPv4(state.controllerAddress.c_str(), controller);
    for (int taken = 0; taken < MAX_DATAGRAMS_PER_EXCHANGE; ++taken) {
        const UdpEndpoint* endpoint = state.cyclicEndpoint.get();
        if (!IsOpen(endpoint)) return RESULT_OK;
        if (platform::WaitReadable(endpoint->socket, READY_CHECK_MICROSECONDS) != platform::Readiness::Ready)
            return RESULT_OK;
        std::uint32_t source = 0;
        const long length =
            platform::ReceiveFrom(endpoint->socket, state.receiveBuffer, MAX_REPLY_LENGTH, &source, nullptr);
        // Only the controller's own datagrams count. An empty or oversized one is passed
        // over like a foreign one, so that replies queued behind it are still taken in.
        if (length <= 0 || source != controller || length < 8) continue;
        const std::uint32_t replyCode = ReadWord(state.receiveBuffer, 4);
        if (replyCode == FIRMWARE_REFUSED) {
            DisconnectController(state);
            PostNotification("ERROR: %s Firmware Version Mismatch", PRODUCT_NAME);
            return RESULT_CONTROLLER_ERROR;
        }
        // A short reply would commit the previous reply's bytes as new status.
        if (replyCode != STATUS_REPLY || static_cast<std::size_t>(length) < STATUS_IMAGE_LENGTH) continue;

        state.lastReplyTime = MillisecondClock(state);
        StatusImage next;
        std::memcpy(&next, state.receiveBuffer, STATUS_IMAGE_LENGTH);
        if (next.sessionId != state.sessionId) {
            PostNotification("ERROR: Session ID Mismatch. Morvo Connection closed");
            DisconnectController(state);
            return RESULT_SESSION_MISMATCH;
        }
        DetectMovingAxes(state, next);
        if (state.status.armed != 0 && next.armed == 0) {
            ReportDisarm(state, state.status, next);
            state.status = next;
            return RESULT_CONTROLLER_ERROR;
        }
        state.status = next;
    }
    return RESULT_OK;
}

}  // namespace trelk
