#include "link/data_exchange.h"

#include <cstddef>
#include <cstdint>
#include <string>

#include "base/millisecond_clock.h"
#include "base/notifications.h"
#include "base/offline_refusal.h"
#include "base/product.h"
#include "link/disarm_report.h"
#include "link/link_statistics.h"
#include "link/reply_check.h"
#include "link/session.h"
#include "link/status_codec.h"
#include "link/udp_endpoint.h"

namespace trelk {

namespace {
constexpr long READY_CHECK_MICROSECONDS = 10;

// Has to run before status.image is replaced, because it measures each axis against the last
// committed position. A distance equal to the threshold counts as not moving, and each axis
// changes only its own bit.
void DetectMovingAxes(StatusRecord& status, const StatusImage& next) {
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        // Unsigned subtraction lets a position wrap without signed overflow: going from 2147483647
        // to -2147483648 gives a delta of 1.
        const std::int32_t delta = static_cast<std::int32_t>(static_cast<std::uint32_t>(next.position[axis]) -
                                                             static_cast<std::uint32_t>(status.image.position[axis]));
        // Negating as unsigned also covers a delta of -2147483648, whose distance of 2147483648
        // does not fit in a signed 32-bit value.
        const std::uint32_t distance =
            delta < 0 ? 0u - static_cast<std::uint32_t>(delta) : static_cast<std::uint32_t>(delta);
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << axis);
        if (distance > static_cast<std::uint32_t>(status.movingThreshold[axis])) {
            status.movingBits |= bit;
        } else {
            status.movingBits &= static_cast<std::uint16_t>(~bit);
        }
    }
}
}  // namespace

ResultCode DataExchange(LinkRecord& link, StatusRecord& status, double counterFrequency, Notifier& notifier) {
    if (RefusedOffline(link, "Data Exchange", notifier)) return RESULT_OFFLINE;
    std::uint8_t request[STATUS_REQUEST_LENGTH] = {};
    EncodeStatusRequest(request, link.digitalOutputMask);
    // Stamped before the send: on loopback the reply may be on its way before the send call returns.
    const std::uint64_t sentAt = MicrosecondClock(counterFrequency);
    const bool requested =
        SendDatagram(link.cyclicEndpoint.get(), link.controllerNetworkAddress, COMMAND_PORT, request, sizeof request);
    const std::string unsent = requested ? std::string()
                               : IsOpen(link.cyclicEndpoint.get())
                                   ? platform::SocketErrorText(platform::LastSocketError())
                                   : std::string("no socket is open for the status exchange");
    if (requested) CountStatusRequestSent(link.statistics, sentAt);

    const std::uint32_t now = MillisecondClock(counterFrequency);
    if (now - link.lastReplyTime > link.linkTimeout) {
        link.statistics.linkTimeouts += 1;
        PostNotification(notifier, "ERROR: Connection has timed out.");
        DisconnectController(link, status, notifier);
        return RESULT_OFFLINE;
    }

    // No status was asked for: saying OK would pass the committed status off as fresh.
    // Replies still waiting are taken in by the next call; the link timeout ends a
    // link whose requests keep failing.
    if (!requested) {
        PostNotification(notifier, "ERROR: Data Exchange Failed. The status request could not be sent to %s: %s",
                         link.controllerAddress.c_str(), unsent.c_str());
        return RESULT_NO_RESPONSE;
    }

    // A short status reply would commit bytes of an earlier one as new status.
    const ExpectedReply expected{CODE_STATUS_REPLY, link.controllerNetworkAddress, STATUS_IMAGE_LENGTH};
    std::uint8_t received[MAX_REPLY_LENGTH];
    for (int taken = 0; taken < MAX_DATAGRAMS_PER_EXCHANGE; ++taken) {
        const UdpEndpoint* endpoint = link.cyclicEndpoint.get();
        if (!IsOpen(endpoint)) return RESULT_OK;
        if (platform::WaitReadable(endpoint->socket, READY_CHECK_MICROSECONDS) != platform::Readiness::Ready)
            return RESULT_OK;
        std::uint32_t source = 0;
        const long length =
            platform::ReceiveFrom(endpoint->socket, received, sizeof received, &source, nullptr);
        // An empty or oversized datagram is passed over like a foreign one, so that
        // replies queued behind it are still taken in.
        if (length <= 0) {
            CountPassedOver(link.statistics, PASSED_OVER_EMPTY_OR_OVERSIZED);
            continue;
        }
        const wire::ConstBytes reply(received, static_cast<std::size_t>(length));
        // Only the controller's own datagrams count; others are passed over like foreign codes.
        const ReplyReason reason = ExplainReply(reply, source, expected);
        CountPassedOver(link.statistics, reason);
        if (reason == REASON_REFUSED) {
            DisconnectController(link, status, notifier);
            PostNotification(notifier, "ERROR: %s Firmware Version Mismatch", PRODUCT_NAME);
            return RESULT_CONTROLLER_ERROR;
        }
        if (reason != REASON_ACKNOWLEDGED) continue;

        link.lastReplyTime = MillisecondClock(counterFrequency);
        const StatusImage next = DecodeStatusImage(reply);
        if (next.sessionId != link.sessionId) {
            CountPassedOver(link.statistics, PASSED_OVER_WRONG_SESSION);
            PostNotification(notifier, "ERROR: Session ID Mismatch. Morvo Connection closed");
            DisconnectController(link, status, notifier, SessionClose::LEAVE_OUT);
            return RESULT_SESSION_MISMATCH;
        }
        CountReplyCommitted(link.statistics, MicrosecondClock(counterFrequency));
        DetectMovingAxes(status, next);
        if (status.image.armed != 0 && next.armed == 0) {
            ReportDisarm(status, status.image, next, notifier);
            status.image = next;
            return RESULT_CONTROLLER_ERROR;
        }
        status.image = next;
    }
    return RESULT_OK;
}

}  // namespace trelk
