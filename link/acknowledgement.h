#pragma once
// Waiting for the controller's answer to one command.
#include <cstdint>

#include "base/link_record.h"
#include "base/notifications.h"
#include "base/path_locks.h"
#include "base/result_codes.h"

namespace trelk {

enum AwaitResult : std::int32_t {
    AWAIT_ACKNOWLEDGED = 0,
    AWAIT_REFUSED = -1,
    AWAIT_NO_RESPONSE = -2,
    // The data exchange dropped the link while the command waited (a link timeout,
    // a session mismatch, a firmware refusal): nothing more can be awaited.
    AWAIT_LINK_LOST = -3,
};

// Polls the endpoint up to tries + 1 times, one datagram per poll, for the
// acknowledgement (code | ACK_FLAG) or refusal (code | REFUSED_FLAGS) of code, sent
// by expectedSender (network byte order). Between polls it waits at most 1 ms for
// the next datagram. receiveBuffer holds MAX_REPLY_LENGTH bytes and keeps the last
// datagram read. errorCode receives the word at offset 8 of the answer. The waits
// between polls let the data exchange run; when it retires the endpoint meanwhile,
// the wait ends with AWAIT_LINK_LOST and posts why. Failures are posted to notifier.
AwaitResult AwaitAcknowledgement(const UdpEndpoint* endpoint, std::uint8_t* receiveBuffer, std::uint32_t code,
                                 int tries, std::uint32_t& errorCode, std::uint32_t expectedSender,
                                 Notifier& notifier, ExchangeHandOff& handOff);

// AWAIT_REFUSED -> RESULT_CONTROLLER_ERROR, AWAIT_NO_RESPONSE -> RESULT_NO_RESPONSE,
// AWAIT_LINK_LOST -> RESULT_OFFLINE.
ResultCode ResultFromAwait(AwaitResult result);

}  // namespace trelk
