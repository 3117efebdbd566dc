/*
 * Keeps the running figures of a link and turns them into the public report. Requests and replies
 * are paired by order alone: the time of each request sent goes into a ring, and each committed
 * reply takes the oldest time left there as its own request's, which gives the round trip. A lost
 * reply would shift that pairing, so the next request after a reply first drops the entries that
 * look lost. Opening a session clears the connection's part, ring included, while the session and
 * timeout totals carry on. The report is computed from these figures without changing them.
 */
#include "link/link_statistics.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace trelk {

namespace {
// Clamps where a plain cast would wrap: 4294967297 becomes 4294967295, not 1.
std::uint32_t Saturated(std::uint64_t value) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// Drops entries from the old end of the ring by moving its start. The count is held to what is
// waiting, so the unsigned subtraction cannot go below zero.
void GiveUpOldest(ConnectionStatistics& connection, unsigned count) {
    count = std::min(count, connection.unansweredCount);
    connection.oldestUnanswered = (connection.oldestUnanswered + count) % MAX_UNANSWERED_REQUESTS;
    connection.unansweredCount -= count;
}
}  // namespace

void StartConnectionStatistics(LinkStatistics& statistics) {
    statistics.connection = ConnectionStatistics{};
    statistics.sessionsOpened += 1;
}

void CountStatusRequestSent(LinkStatistics& statistics, std::uint64_t now) {
    ConnectionStatistics& connection = statistics.connection;
    // After an exchange that took replies, more requests left unanswered than ever
    // before after one (at least one: the newest reply is often still on its way)
    // means the replies of the oldest were lost.
    if (connection.replyTakenSinceLastRequest) {
        // Taken before the next line lowers the record, so this request is judged by the earlier
        // exchanges. With a record of 1 and 3 waiting, the two oldest are given up and the next
        // reply is timed against the remaining one.
        const unsigned expected = std::max(1u, connection.fewestUnansweredAfterReply);
        connection.fewestUnansweredAfterReply = std::min(connection.fewestUnansweredAfterReply, connection.unansweredCount);
        if (connection.unansweredCount > expected) GiveUpOldest(connection, connection.unansweredCount - expected);
        // Without a further reply the following requests skip this check, so a silent controller
        // lets the queue grow instead of having it trimmed at each request.
        connection.replyTakenSinceLastRequest = false;
    }
    // The queue full, the oldest goes: its reply is long overdue.
    if (connection.unansweredCount == MAX_UNANSWERED_REQUESTS) GiveUpOldest(connection, 1);
    const unsigned slot = (connection.oldestUnanswered + connection.unansweredCount) % MAX_UNANSWERED_REQUESTS;
    connection.unanswered[slot] = now;
    connection.unansweredCount += 1;
    connection.statusRequestsSent += 1;
}

// A reply that finds no request waiting still counts and renews the age of the newest reply, but
// adds no round trip. The time passed in must be of the same clock as the requests' and not
// earlier, since the difference is unsigned.
void CountReplyCommitted(LinkStatistics& statistics, std::uint64_t now) {
    ConnectionStatistics& connection = statistics.connection;
    connection.repliesCommitted += 1;
    connection.replyCommitted = true;
    connection.newestReplyMicroseconds = now;
    connection.replyTakenSinceLastRequest = true;
    if (connection.unansweredCount == 0) return;
    // Read before the entry is given up, which moves the index on to the next request.
    const std::uint64_t sent = connection.unanswered[connection.oldestUnanswered];
    GiveUpOldest(connection, 1);
    const std::uint32_t roundTrip = Saturated(now - sent);
    // The first measurement sets the minimum whatever the field held before.
    if (connection.roundTripsMeasured == 0 || roundTrip < connection.roundTripMinMicroseconds)
        connection.roundTripMinMicroseconds = roundTrip;
    connection.roundTripMaxMicroseconds = std::max(connection.roundTripMaxMicroseconds, roundTrip);
    connection.roundTripSumMicroseconds += roundTrip;
    connection.roundTripsMeasured += 1;
}

void CountPassedOver(LinkStatistics& statistics, PassedOver reason) {
    ConnectionStatistics& connection = statistics.connection;
    (reason == PASSED_OVER_WRONG_SESSION ? connection.passedOverWrongSession : connection.passedOverEmptyOrOversized) +=
        1;
}

void CountPassedOver(LinkStatistics& statistics, ReplyReason reason) {
    ConnectionStatistics& connection = statistics.connection;
    switch (reason) {
        case REASON_FOREIGN_SENDER:
            connection.passedOverForeignSender += 1;
            break;
        case REASON_SHORT:
            connection.passedOverShort += 1;
            break;
        case REASON_WRONG_CODE:
            connection.passedOverWrongCode += 1;
            break;
        // Shares its counter with the refused outcome of an awaited request, so one refusal passed
        // to both functions would count twice.
        case REASON_REFUSED:
            connection.refusals += 1;
            break;
        case REASON_ACKNOWLEDGED:
            break;
    }
}

void CountAwaitOutcome(LinkStatistics& statistics, AwaitResult outcome) {
    ConnectionStatistics& connection = statistics.connection;
    switch (outcome) {
        case AWAIT_ACKNOWLEDGED:
            connection.acknowledgementsTaken += 1;
            break;
        case AWAIT_REFUSED:
            connection.refusals += 1;
            break;
        case AWAIT_NO_RESPONSE:
            connection.noResponses += 1;
            break;
        // Adds to no counter here.
        case AWAIT_LINK_LOST:
            break;
    }
}

TRELKLinkStatistics ReportLinkStatistics(const LinkStatistics& statistics, std::uint64_t now) {
    const ConnectionStatistics& connection = statistics.connection;
    TRELKLinkStatistics report{};
    report.size = sizeof report;
    report.statusRequestsSent = connection.statusRequestsSent;
    report.repliesCommitted = connection.repliesCommitted;
    report.passedOverForeignSender = connection.passedOverForeignSender;
    report.passedOverShort = connection.passedOverShort;
    report.passedOverWrongCode = connection.passedOverWrongCode;
    report.passedOverWrongSession = connection.passedOverWrongSession;
    report.passedOverEmptyOrOversized = connection.passedOverEmptyOrOversized;
    report.acknowledgementsTaken = connection.acknowledgementsTaken;
    report.refusals = connection.refusals;
    report.noResponses = connection.noResponses;
    report.roundTripsMeasured = connection.roundTripsMeasured;
    // Guards the division for the mean; with nothing measured the three round-trip figures stay
    // zero.
    if (connection.roundTripsMeasured > 0) {
        report.roundTripMinMicroseconds = connection.roundTripMinMicroseconds;
        report.roundTripMeanMicroseconds =
            Saturated(connection.roundTripSumMicroseconds / connection.roundTripsMeasured);
        report.roundTripMaxMicroseconds = connection.roundTripMaxMicroseconds;
    }
    // The largest value is kept for "no reply yet", so a real age stops one below it. Dividing
    // before clamping keeps whole milliseconds: 2500999 microseconds give 2500.
    report.newestReplyAgeMilliseconds = connection.replyCommitted
                                            ? std::min<std::uint32_t>(Saturated((now - connection.newestReplyMicroseconds) / 1000),
                                                                      0xFFFFFFFEu)
                                            : 0xFFFFFFFFu;
    report.linkTimeouts = statistics.linkTimeouts;
    // The first session is no reconnection: three sessions opened give 2, and none gives 0 instead
    // of wrapping.
    report.reconnections = statistics.sessionsOpened > 0 ? statistics.sessionsOpened - 1 : 0;
    const CyclicFigures& exchange = statistics.exchange.thread;
    report.exchangeRunning = exchange.running ? 1 : 0;
    report.exchangePeriodMicroseconds = exchange.periodMicroseconds;
    report.exchangeCyclesRun = exchange.cyclesRun;
    report.exchangeDeadlinesMissed = exchange.deadlinesMissed;
    report.exchangeLatenessWorstMicroseconds = exchange.latenessWorstMicroseconds;
    report.exchangeLatenessP99Microseconds = exchange.latenessP99Microseconds;
    report.exchangeRealtimeGranted = exchange.realtimeGranted ? 1 : 0;
    report.eventsDropped = statistics.exchange.eventsDropped;
    report.exchangeLatenessMedianMicroseconds = exchange.latenessMedianMicroseconds;
    return report;
}

}  // namespace trelk

// Every member a 32-bit word, nothing between them; the first version's ends where the
// exchange thread's members begin.
static_assert(offsetof(TRELKLinkStatistics, exchangeRunning) == trelk::LINK_STATISTICS_FIRST_SIZE);
// 72 bytes and nine words make 108; a member added at the end needs this count raised.
static_assert(sizeof(TRELKLinkStatistics) == trelk::LINK_STATISTICS_FIRST_SIZE + 9 * sizeof(std::uint32_t));
