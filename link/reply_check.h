#pragma once
// The one place where a received datagram is matched against what was asked:
// the acknowledgement wait, the data exchange and discovery all classify with it.
#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "link/protocol.h"

namespace trelk {

// Every command datagram opens with the packet magic and its code.
inline void WritePacketHeader(wire::Bytes datagram, std::uint32_t code) {
    wire::StoreU32(datagram, HEADER_MAGIC, PACKET_MAGIC);
    wire::StoreU32(datagram, HEADER_CODE, code);
}

enum ReplyKind : int { REPLY_UNRELATED, REPLY_ACKNOWLEDGED, REPLY_REFUSED };

// What a reply must be to answer a request.
struct ExpectedReply {
    std::uint32_t code;            // the request's code, without the answer flags
    std::uint32_t sender;          // network byte order: only the controller may answer
    std::size_t acknowledgedLength = REPLY_ERROR_CODE;  // shortest acknowledgement that counts
};

// Classifies the bytes of one received datagram from source: only the expected
// sender counts, and only the reply code at offset 4 (the first word is never
// examined). A refusal needs its reply code; an acknowledgement at least
// acknowledgedLength bytes.
inline ReplyKind ClassifyReply(wire::ConstBytes datagram, std::uint32_t source, const ExpectedReply& expected) {
    if (datagram.size() < REPLY_ERROR_CODE || source != expected.sender) return REPLY_UNRELATED;
    const std::uint32_t replyCode = wire::LoadU32(datagram, REPLY_CODE);
    if (replyCode == (expected.code | REFUSED_FLAGS)) return REPLY_REFUSED;
    if (replyCode == (expected.code | ACK_FLAG) && datagram.size() >= expected.acknowledgedLength)
        return REPLY_ACKNOWLEDGED;
    return REPLY_UNRELATED;
}

}  // namespace trelk
