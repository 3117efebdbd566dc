#include "link/transaction.h"

#include "base/notifications.h"
#include "link/command_ports.h"
#include "link/link_statistics.h"
#include "link/protocol.h"
#include "link/udp_endpoint.h"
#include "platform/clock.h"

namespace trelk {

TransactionResult SendAcknowledged(const LinkRecord& link, const AcknowledgedCommand& command,
                                   wire::ConstBytes datagram, std::uint8_t* receiveBuffer, Notifier& notifier,
                                   ExchangeHandOff& handOff) {
    UdpEndpoint* endpoint = link.commandEndpoint.get();
    if (endpoint != nullptr && !TakeUnusedSocket(*endpoint)) {
        // Sent from a port an earlier command went from, the command could take that
        // one's late answer for its own: it is not sent at all.
        PostNotification(notifier, "ERROR: No socket for the command could be bound on adapter %s: %s",
                         endpoint->localAddress.c_str(), endpoint->openFailure.c_str());
        CountAwaitOutcome(link.statistics, AWAIT_NO_RESPONSE);
        return {AWAIT_NO_RESPONSE, 0};
    }
    SendDatagram(endpoint, link.controllerNetworkAddress, COMMAND_PORT, datagram.data(), datagram.size());
    if (endpoint != nullptr) {
        MarkCommandSent(*endpoint);
        // While the answer travels; the exchange lock is still held, so the
        // exchange path sees the endpoint whole.
        PrepareSpare(*endpoint);
    }
    if (command.pauseMilliseconds > 0) {
        const ExchangeHandOff::Scope exchangeRuns = handOff.LetExchangeRun();
        platform::SleepMilliseconds(command.pauseMilliseconds);
    }
    TransactionResult result{AWAIT_NO_RESPONSE, 0};
    result.outcome = AwaitAcknowledgement(endpoint, receiveBuffer, command.code, command.tries, result.errorCode,
                                          link.controllerNetworkAddress, notifier, handOff);
    CountAwaitOutcome(link.statistics, result.outcome);
    return result;
}

}  // namespace trelk
