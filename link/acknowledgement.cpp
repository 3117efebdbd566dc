#include "link/acknowledgement.h"

#include "api/notifications.h"
#include "link/reply_check.h"
#include "platform/clock.h"

namespace trelk {

namespace {
constexpr long READY_CHECK_MICROSECONDS = 10;
constexpr long BETWEEN_TRIES_MICROSECONDS = 1000;
}  // namespace

AwaitResult AwaitAcknowledgement(const UdpEndpoint* endpoint, std::uint8_t* receiveBuffer, std::uint32_t code,
                                 int tries, std::uint32_t& errorCode, std::uint32_t expectedSender) {
    int left = tries < 0 ? 0 : tries;
    for (;;) {
        if (IsOpen(endpoint) &&
            platform::WaitReadable(endpoint->socket, READY_CHECK_MICROSECONDS) == platform::Readiness::Ready) {
            std::uint32_t source = 0;
            const long length =
                platform::ReceiveFrom(endpoint->socket, receiveBuffer, MAX_REPLY_LENGTH, &source, nullptr);
            if (length > 0) {
                const ReplyKind kind = ClassifyReply(receiveBuffer, length, code, source, expectedSender);
                if (kind != ReplyKind::Unrelated) {
                    errorCode = length >= 12 ? ReadWord(receiveBuffer, 8) : 0;
                    return kind == ReplyKind::Acknowledged ? AWAIT_ACKNOWLEDGED : AWAIT_REFUSED;
                }
            }
        }
        if (left == 0) {
            PostNotification("ERROR: No response from controller");
            return AWAIT_NO_RESPONSE;
        }
        --left;
        // Spend the millisecond between tries waiting for the answer instead of
        // sleeping through it, so it is taken the moment it arrives.
        if (IsOpen(endpoint)) {
            platform::WaitReadable(endpoint->socket, BETWEEN_TRIES_MICROSECONDS);
        } else {
            platform::SleepMilliseconds(1);
        }
    }
}

AwaitResult AwaitAcknowledgement(const UdpEndpoint* endpoint, std::uint8_t* receiveBuffer, std::uint32_t code,
                                 int tries, std::uint32_t& errorCode, const std::string& expectedSender) {
    std::uint32_t sender = 0;
    platform::ParseIPv4(expectedSender.c_str(), sender);
    return AwaitAcknowledgement(endpoint, receiveBuffer, code, tries, errorCode, sender);
}

void DiscardWaitingDatagrams(const UdpEndpoint* endpoint) {
    if (!IsOpen(endpoint)) return;
    std::uint8_t scratch[MAX_REPLY_LENGTH];
    for (int taken = 0; taken < MAX_DISCARDED_DATAGRAMS; ++taken) {
        if (platform::WaitReadable(endpoint->socket, 0) != platform::Readiness::Ready) return;
        platform::ReceiveFrom(endpoint->socket, scratch, sizeof scratch, nullptr, nullptr);
    }
}

ResultCode ResultFromAwait(AwaitResult result) {
    return result == AWAIT_REFUSED ? RESULT_CONTROLLER_ERROR : RESULT_NO_RESPONSE;
}

}  // namespace trelk
