#pragma once
// The one path of an acknowledged command: send it from the command endpoint to
// the controller, pause if the command needs it, wait for its answer.
#include <cstddef>
#include <cstdint>

#include "base/link_record.h"
#include "base/wire.h"
#include "link/acknowledgement.h"

namespace trelk {

struct AcknowledgedCommand {
    std::uint32_t code;
    int tries;
    unsigned pauseMilliseconds = 0;  // before the wait begins
};

// The command of code with the wait the link gives it (base/link_waits.h).
inline AcknowledgedCommand CommandWithWait(std::uint32_t code, const AcknowledgementWait& wait) {
    return {code, wait.tries, wait.pauseMilliseconds};
}

struct TransactionResult {
    AwaitResult outcome;
    std::uint32_t errorCode;  // the controller's, when it answered; else 0

    bool acknowledged() const { return outcome == AWAIT_ACKNOWLEDGED; }
};

// Reads and drops every datagram already waiting on the endpoint (at most
// MAX_DISCARDED_DATAGRAMS, so that a flood cannot hold the caller). The
// controller's answers carry no command number, so an answer that came too late
// for the previous command would otherwise be taken as the answer to this one.
inline constexpr int MAX_DISCARDED_DATAGRAMS = 256;
void DiscardWaitingDatagrams(const UdpEndpoint* endpoint);

// Drops what waits on the command endpoint, sends datagram and waits for the acknowledgement or refusal of command.code from
// the controller. receiveBuffer (MAX_REPLY_LENGTH bytes, may be the datagram's own
// buffer) keeps the last datagram read. No response posts "ERROR: No response from
// controller" to notifier; the caller posts its own failure text and returns
// ResultFromAwait. The pause and the wait let the exchange path run: link may
// have changed when it returns.
// After no response the command endpoint moves to a fresh port (RenewEndpoint)
// before the call returns: the controller answers the port a request came from, so
// an answer that comes after the wait reaches a closed port, never the wait of a
// later command (which the drain cannot protect once that command is sent). The
// link record keeps its endpoint; only the endpoint's socket changes.
TransactionResult SendAcknowledged(const LinkRecord& link, const AcknowledgedCommand& command,
                                   wire::ConstBytes datagram, std::uint8_t* receiveBuffer, Notifier& notifier,
                                   ExchangeHandOff& handOff);

}  // namespace trelk
