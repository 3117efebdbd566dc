/*
 * Turns a failed exchange's result and the silence before it into a reason for the drop, and
 * spaces the attempts that follow. It reads no clock: callers pass the times in.
 */
#include "base/reconnect_policy.h"

#include <algorithm>

namespace trelk {

namespace {
// Longer than a reply's way while the controller answers, shorter than any restart.
std::uint32_t PowerCycleSilence(std::uint16_t cyclePeriod) {
    // In whole milliseconds: a cycle of 10 gives 15 + 60 = 75, so the floor holds up to there; 20
    // gives 90.
    return std::max<std::uint32_t>(75, cyclePeriod * 3u / 2u + 60u);
}
}  // namespace

LinkDrop ClassifyLinkDrop(ResultCode exchangeResult, std::uint32_t silenceMilliseconds, std::uint16_t cyclePeriod) {
    switch (exchangeResult) {
        case RESULT_CONTROLLER_ERROR:
            return LinkDrop::FIRMWARE_REFUSED;
        case RESULT_SESSION_MISMATCH:
            return silenceMilliseconds >= PowerCycleSilence(cyclePeriod) ? LinkDrop::POWER_CYCLED
                                                                         : LinkDrop::SESSION_TAKEN;
        // Every other result lands here, even a success, so call this only once the link has
        // dropped.
        default:
            return LinkDrop::TIMED_OUT;
    }
}

bool ReconnectsAfter(LinkDrop drop) { return drop == LinkDrop::TIMED_OUT || drop == LinkDrop::POWER_CYCLED; }

const char* LinkDropText(LinkDrop drop) {
    switch (drop) {
        case LinkDrop::TIMED_OUT:
            return "the link timed out";
        case LinkDrop::POWER_CYCLED:
            return "the controller restarted without the session";
        case LinkDrop::SESSION_TAKEN:
            return "another host opened a session with the controller";
        case LinkDrop::FIRMWARE_REFUSED:
            return "the controller refused this host's firmware version";
    }
    return "the link dropped";
}

void ReconnectSchedule::Start(Clock::time_point now) {
    attempt_ = 1;
    wait_ = FIRST_WAIT;
    due_ = now + wait_;
}

void ReconnectSchedule::Failed(Clock::time_point now) {
    ++attempt_;
    // The waits run 500, 1000, 2000, 4000, then 5000 ms, counted from the failure, so a slow
    // attempt doesn't shorten the pause.
    wait_ = std::min(wait_ * 2, LONGEST_WAIT);
    due_ = now + wait_;
}

}  // namespace trelk
