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

// What one received datagram is to a request: its answer, or why it is passed over.
enum ReplyReason : int {
    REASON_ACKNOWLEDGED,
    REASON_REFUSED,
    REASON_FOREIGN_SENDER,
    REASON_SHORT,       // shorter than its code needs
    REASON_WRONG_CODE,  // neither the acknowledgement nor the refusal of the request
};

// Judges the bytes of one received datagram from source: only the expected sender
// counts, and only the reply code at offset 4 (the first word is never examined).
// A refusal needs its reply code; an acknowledgement at least acknowledgedLength bytes.
inline ReplyReason ExplainReply(wire::ConstBytes datagram, std::uint32_t source, const ExpectedReply& expected) {
    if (source != expected.sender) return REASON_FOREIGN_SENDER;
    if (datagram.size() < REPLY_ERROR_CODE) return REASON_SHORT;
    const std::uint32_t replyCode = wire::LoadU32(datagram, REPLY_CODE);
    if (replyCode == (expected.code | REFUSED_FLAGS)) return REASON_REFUSED;
    if (replyCode != (expected.code | ACK_FLAG)) return REASON_WRONG_CODE;
    return datagram.size() >= expected.acknowledgedLength ? REASON_ACKNOWLEDGED : REASON_SHORT;
}

// The same judgement where only the answer matters.
inline ReplyKind ClassifyReply(wire::ConstBytes datagram, std::uint32_t source, const ExpectedReply& expected) {
    switch (ExplainReply(datagram, source, expected)) {
        case REASON_ACKNOWLEDGED:
            return REPLY_ACKNOWLEDGED;
        case REASON_REFUSED:
            return REPLY_REFUSED;
        default:
            return REPLY_UNRELATED;
    }
}

}  // namespace trelk
