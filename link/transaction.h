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

// Sends datagram from a port of its own (link/command_ports.h) and waits for the
// acknowledgement or refusal of command.code from the controller: a copy of an
// earlier command's answer, or one that comes late, goes to that command's port and
// is never taken for this one's. receiveBuffer (MAX_REPLY_LENGTH bytes, may be the
// datagram's own buffer) keeps the last datagram read. No response posts "ERROR: No
// response from controller" to notifier; the caller posts its own failure text and
// returns ResultFromAwait. When no socket can be bound for it, the command is not
// sent and ends as no response, its reason posted. The pause and the wait let the
// exchange path run: link may have changed when it returns. The link record keeps
// its endpoint; only the endpoint's sockets change.
TransactionResult SendAcknowledged(const LinkRecord& link, const AcknowledgedCommand& command,
                                   wire::ConstBytes datagram, std::uint8_t* receiveBuffer, Notifier& notifier,
                                   ExchangeHandOff& handOff);

}  // namespace trelk
