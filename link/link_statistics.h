#pragma once
// Counting into the link's statistics (base/link_counters.h) and reading them
// out for zelStatusGetLinkStatistics. Times are of the microsecond clock.
#include <cstdint>

#include "TRELKMotionControlAPI.h"
#include "base/link_counters.h"
#include "link/acknowledgement.h"
#include "link/reply_check.h"

namespace trelk {

// A session opens: the connection's counters start from zero.
void StartConnectionStatistics(LinkStatistics& statistics);

void CountStatusRequestSent(LinkStatistics& statistics, std::uint64_t now);
// A status reply committed: answers the oldest request not answered yet.
void CountReplyCommitted(LinkStatistics& statistics, std::uint64_t now);

enum PassedOver : int { PASSED_OVER_EMPTY_OR_OVERSIZED, PASSED_OVER_WRONG_SESSION };
void CountPassedOver(LinkStatistics& statistics, PassedOver reason);
// A datagram judged by ExplainReply other than as acknowledged.
void CountPassedOver(LinkStatistics& statistics, ReplyReason reason);

// The end of one acknowledged request: taken, refused or unanswered.
void CountAwaitOutcome(LinkStatistics& statistics, AwaitResult outcome);

// The first version's size of the public struct, the least a caller may offer.
inline constexpr std::uint32_t LINK_STATISTICS_FIRST_SIZE = 72;

// The public figures at now.
TRELKLinkStatistics ReportLinkStatistics(const LinkStatistics& statistics, std::uint64_t now);

}  // namespace trelk
