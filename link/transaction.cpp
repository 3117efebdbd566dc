#include "link/transaction.h"

#include "link/protocol.h"
#include "link/udp_endpoint.h"
#include "platform/clock.h"

namespace trelk {

TransactionResult SendAcknowledged(const LinkRecord& link, const AcknowledgedCommand& command,
                                   wire::ConstBytes datagram, std::uint8_t* receiveBuffer) {
    const UdpEndpoint* endpoint = link.commandEndpoint.get();
    SendDatagram(endpoint, link.controllerNetworkAddress, COMMAND_PORT, datagram.data(), datagram.size());
    if (command.pauseMilliseconds > 0) platform::SleepMilliseconds(command.pauseMilliseconds);
    TransactionResult result{AWAIT_NO_RESPONSE, 0};
    result.outcome = AwaitAcknowledgement(endpoint, receiveBuffer, command.code, command.tries, result.errorCode,
                                          link.controllerNetworkAddress);
    return result;
}

}  // namespace trelk
