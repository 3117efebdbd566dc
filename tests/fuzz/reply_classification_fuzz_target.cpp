// The one judgement of a received datagram against its request, as the
// acknowledgement wait, the data exchange and discovery make it, and what the wait
// reads from an answer. The input is the request's code (4 bytes), the sender it
// expects and the datagram's source (4 bytes each, network order as they lie), the
// shortest acknowledgement that counts (2 bytes, little-endian), then the datagram.
// Besides crashes: each verdict holds for the bytes it was given.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/link_counters.h"
#include "base/wire.h"
#include "link/link_statistics.h"
#include "link/protocol.h"
#include "link/reply_check.h"

namespace {
constexpr std::size_t PREFIX = 14;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trelk;
    if (size < PREFIX) return 0;
    const wire::ConstBytes prefix(data, PREFIX);
    std::uint32_t sender = 0;
    std::uint32_t source = 0;
    std::memcpy(&sender, data + 4, sizeof sender);
    std::memcpy(&source, data + 8, sizeof source);
    const ExpectedReply expected{wire::LoadU32(prefix, 0), sender, wire::LoadU16(prefix, 12)};
    const wire::ConstBytes datagram(data + PREFIX, size - PREFIX);

    const ReplyReason reason = ExplainReply(datagram, source, expected);
    const ReplyKind kind = ClassifyReply(datagram, source, expected);
    const std::uint32_t replyCode = wire::LoadU32(datagram, REPLY_CODE);
    switch (reason) {
        case REASON_ACKNOWLEDGED:
            if (kind != REPLY_ACKNOWLEDGED || source != sender || replyCode != (expected.code | ACK_FLAG) ||
                datagram.size() < expected.acknowledgedLength || datagram.size() < REPLY_ERROR_CODE)
                __builtin_trap();
            break;
        case REASON_REFUSED:
            if (kind != REPLY_REFUSED || source != sender || replyCode != (expected.code | REFUSED_FLAGS) ||
                datagram.size() < REPLY_ERROR_CODE)
                __builtin_trap();
            break;
        case REASON_FOREIGN_SENDER:
            if (kind != REPLY_UNRELATED || source == sender) __builtin_trap();
            break;
        case REASON_SHORT:
        case REASON_WRONG_CODE:
            if (kind != REPLY_UNRELATED) __builtin_trap();
            break;
        default:
            __builtin_trap();
    }
    // What the wait takes from an answer, and what the statistics count of it.
    if (kind != REPLY_UNRELATED) {
        const volatile std::uint32_t errorCode = wire::LoadU32(datagram, REPLY_ERROR_CODE);
        (void)errorCode;
    }
    LinkStatistics statistics;
    CountPassedOver(statistics, reason);
    return 0;
}
