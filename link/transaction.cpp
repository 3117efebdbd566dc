#include "link/transaction.h"

#include "link/link_statistics.h"
#include "link/protocol.h"
#include "link/udp_endpoint.h"
#include "platform/clock.h"

namespace trelk {

void DiscardWaitingDatagrams(const UdpEndpoint* endpoint) {
    if (!IsOpen(endpoint)) return;
    std::uint8_t scratch[MAX_REPLY_LENGTH];
    for (int taken = 0; taken < MAX_DISCARDED_DATAGRAMS; ++taken) {
        if (platform::WaitReadable(endpoint->socket, 0) != platform::Readiness::Ready) return;
        platform::ReceiveFrom(endpoint->socket, scratch, sizeof scratch, nullptr, nullptr);
    }
}

TransactionResult SendAcknowledged(const LinkRecord& link, const AcknowledgedCommand& command,
                                   wire::ConstBytes datagram, std::uint8_t* receiveBuffer, Notifier& notifier,
                                   ExchangeHandOff& handOff) {
    UdpEndpoint* endpoint = link.commandEndpoint.get();
    // The last renewal found no socket to bind: without a new try now, every later
    // command of this link (a disarm too) would go unsent while the exchange keeps it up.
    ReopenIfClosed(endpoint);
    DiscardWaitingDatagrams(endpoint);
    SendDatagram(endpoint, link.controllerNetworkAddress, COMMAND_PORT, datagram.data(), datagram.size());
    if (command.pauseMilliseconds > 0) {
        const ExchangeHandOff::Scope exchangeRuns = handOff.LetExchangeRun();
        platform::SleepMilliseconds(command.pauseMilliseconds);
    }
    TransactionResult result{AWAIT_NO_RESPONSE, 0};
    result.outcome = AwaitAcknowledgement(endpoint, receiveBuffer, command.code, command.tries, result.errorCode,
                                          link.controllerNetworkAddress, notifier, handOff);
    CountAwaitOutcome(link.statistics, result.outcome);
    // The wait is over and the exchange lock held again: nothing else uses the
    // endpoint now. A retired one (the link dropped meanwhile) is not the link's any more.
    if (result.outcome == AWAIT_NO_RESPONSE && endpoint != nullptr && !endpoint->retired) RenewEndpoint(*endpoint);
    return result;
}

}  // namespace trelk
