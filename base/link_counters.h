#pragma once
// The link's health counters, the record behind zelStatusGetLinkStatistics; the
// counting and the report are link/link_statistics.h, both paths count into them.
#include <cstdint>

#include "base/cyclic_figures.h"

namespace trelk {

// Send times of the status requests not answered yet, oldest first.
inline constexpr unsigned MAX_UNANSWERED_REQUESTS = 64;

struct ConnectionStatistics {
    std::uint32_t statusRequestsSent = 0;
    std::uint32_t repliesCommitted = 0;
    std::uint32_t passedOverForeignSender = 0;
    std::uint32_t passedOverShort = 0;
    std::uint32_t passedOverWrongCode = 0;
    std::uint32_t passedOverWrongSession = 0;
    std::uint32_t passedOverEmptyOrOversized = 0;
    std::uint32_t acknowledgementsTaken = 0;
    std::uint32_t refusals = 0;
    std::uint32_t noResponses = 0;
    std::uint32_t roundTripsMeasured = 0;
    std::uint64_t roundTripSumMicroseconds = 0;
    std::uint32_t roundTripMinMicroseconds = 0;
    std::uint32_t roundTripMaxMicroseconds = 0;
    bool replyCommitted = false;
    std::uint64_t newestReplyMicroseconds = 0;
    // Pairing of replies with requests (microsecond clock).
    std::uint64_t unanswered[MAX_UNANSWERED_REQUESTS]{};
    unsigned oldestUnanswered = 0;
    unsigned unansweredCount = 0;
    // Fewest requests left unanswered after an exchange that took a reply: more than
    // that later means replies were lost, and their requests are given up.
    unsigned fewestUnansweredAfterReply = MAX_UNANSWERED_REQUESTS;
    bool replyTakenSinceLastRequest = false;
};

// The library's exchange thread and the event queue, as their owners report them
// when the statistics are read.
struct ExchangeThreadStatistics {
    CyclicFigures thread;
    std::uint32_t eventsDropped = 0;
};

struct LinkStatistics {
    ConnectionStatistics connection;  // from the opening of the session on
    ExchangeThreadStatistics exchange;
    // Since zelAPIInitialize.
    std::uint32_t linkTimeouts = 0;
    std::uint32_t sessionsOpened = 0;
};

}  // namespace trelk
