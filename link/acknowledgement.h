#pragma once
// Waiting for the controller's answer to one command.
#include <cstdint>

#include "api/result_codes.h"
#include "link/udp_endpoint.h"

namespace trelk {

enum AwaitResult : std::int32_t {
    AWAIT_ACKNOWLEDGED = 0,
    AWAIT_REFUSED = -1,
    AWAIT_NO_RESPONSE = -2,
};

// Polls the endpoint up to tries + 1 times, one datagram per poll, for the
// acknowledgement (code | ACK_FLAG) or refusal (code | REFUSED_FLAGS) of code, sent
// by expectedSender (network byte order). Between polls it waits at most 1 ms for
// the next datagram. receiveBuffer holds MAX_REPLY_LENGTH bytes and keeps the last
// datagram read. errorCode receives the word at offset 8 of the answer.
AwaitResult AwaitAcknowledgement(const UdpEndpoint* endpoint, std::uint8_t* receiveBuffer, std::uint32_t code,
                                 int tries, std::uint32_t& errorCode, std::uint32_t expectedSender);

// Same, with the sender given as dotted text (the controller's address).
AwaitResult AwaitAcknowledgement(const UdpEndpoint* endpoint, std::uint8_t* receiveBuffer, std::uint32_t code,
                                 int tries, std::uint32_t& errorCode, const std::string& expectedSender);

// Reads and drops every datagram already waiting on the endpoint (at most
// MAX_DISCARDED_DATAGRAMS, so that a flood cannot hold the caller). Called right
// before a command is sent: the controller's answers carry no command number, so an
// answer that came too late for the previous command would otherwise be taken as
// the answer to this one.
inline constexpr int MAX_DISCARDED_DATAGRAMS = 256;
void DiscardWaitingDatagrams(const UdpEndpoint* endpoint);

// AWAIT_REFUSED -> RESULT_CONTROLLER_ERROR, AWAIT_NO_RESPONSE -> RESULT_NO_RESPONSE.
ResultCode ResultFromAwait(AwaitResult result);

}  // namespace trelk
