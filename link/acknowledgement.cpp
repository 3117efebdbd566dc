#include "link/acknowledgement.h"

#include "base/notifications.h"
#include "link/reply_check.h"
#include "link/udp_endpoint.h"
#include "platform/clock.h"

namespace trelk {

namespace {
constexpr long READY_CHECK_MICROSECONDS = 10;
constexpr long BETWEEN_TRIES_MICROSECONDS = 1000;
}  // namespace

AwaitResult AwaitAcknowledgement(const UdpEndpoint* endpoint, std::uint8_t* receiveBuffer, std::uint32_t code,
                                 int tries, std::uint32_t& errorCode, std::uint32_t expectedSender,
                                 Notifier& notifier, ExchangeHandOff& handOff) {
    const ExpectedReply expected{code, expectedSender};
    int left = tries < 0 ? 0 : tries;
    for (;;) {
        if (endpoint != nullptr && endpoint->retired) {
            PostNotification(notifier,
                             "ERROR: Link to the controller closed while waiting for its answer; whether the command "
                             "was carried out is unknown");
            return AWAIT_LINK_LOST;
        }
        if (IsOpen(endpoint) &&
            platform::WaitReadable(endpoint->socket, READY_CHECK_MICROSECONDS) == platform::Readiness::Ready) {
            std::uint32_t source = 0;
            const long length =
                platform::ReceiveFrom(endpoint->socket, receiveBuffer, MAX_REPLY_LENGTH, &source, nullptr);
            if (length > 0) {
                const wire::ConstBytes reply(receiveBuffer, static_cast<std::size_t>(length));
                const ReplyKind kind = ClassifyReply(reply, source, expected);
                if (kind != REPLY_UNRELATED) {
                    errorCode = wire::LoadU32(reply, REPLY_ERROR_CODE);
                    return kind == REPLY_ACKNOWLEDGED ? AWAIT_ACKNOWLEDGED : AWAIT_REFUSED;
                }
            }
        }
        if (left == 0) {
            PostNotification(notifier, "ERROR: No response from controller");
            return AWAIT_NO_RESPONSE;
        }
        --left;
        // Spend the millisecond between tries waiting for the answer instead of
        // sleeping through it, so it is taken the moment it arrives.
        const ExchangeHandOff::Scope exchangeRuns = handOff.LetExchangeRun();
        if (IsOpen(endpoint)) {
            platform::WaitReadable(endpoint->socket, BETWEEN_TRIES_MICROSECONDS);
        } else {
            platform::SleepMilliseconds(1);
        }
    }
}

ResultCode ResultFromAwait(AwaitResult result) {
    switch (result) {
        case AWAIT_REFUSED:
            return RESULT_CONTROLLER_ERROR;
        case AWAIT_LINK_LOST:
            return RESULT_OFFLINE;
        // AWAIT_ACKNOWLEDGED lands here too, so the mapping is meaningful only after a wait that
        // failed.
        default:
            return RESULT_NO_RESPONSE;
    }
}

}  // namespace trelk
