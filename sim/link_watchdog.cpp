/*
 * Both deadlines are measured from the last feed: the trip at half the interval, the disarm at the
 * whole. TakeDisarmDue yields nothing until TakeTripDue has set the trip, so the trip must be
 * polled first. Both return the deadline itself, not the polling time.
 */
#include "sim/link_watchdog.h"

#include <algorithm>

namespace trelk::sim {

LinkWatchdog::LinkWatchdog(std::chrono::milliseconds floor, std::chrono::milliseconds cap)
    : floor_(floor), cap_(cap.count() > 0 ? cap : DEFAULT_CAP) {}

std::chrono::milliseconds LinkWatchdog::Interval(std::uint32_t cyclePeriodMs) const {
    const std::int64_t period = static_cast<std::int32_t>(cyclePeriodMs);
    const std::chrono::milliseconds fromCycle{period > 0 ? period * CYCLES : 0};
    // With the defaults, a 20 ms period gives 2000 ms, 5 ms is raised to 1000 and 80 ms is cut to
    // 5000.
    return std::min(cap_, std::max(floor_, fromCycle));
}

void LinkWatchdog::Feed(Clock::time_point now, std::uint32_t cyclePeriodMs) {
    // Moving lastFeed_ after a trip would postpone the disarm.
    if (floor_.count() <= 0 || tripped_) return;
    lastFeed_ = now;
    interval_ = Interval(cyclePeriodMs);
}

void LinkWatchdog::Disengage() {
    lastFeed_.reset();
    tripped_ = false;
}

std::optional<LinkWatchdog::Clock::time_point> LinkWatchdog::TakeTripDue(Clock::time_point now) {
    if (!lastFeed_ || tripped_) return std::nullopt;
    // Half the interval leaves the other half for the axes to brake under control.
    const Clock::time_point trip = *lastFeed_ + interval_ / 2;
    if (trip > now) return std::nullopt;
    tripped_ = true;
    return trip;
}

std::optional<LinkWatchdog::Clock::time_point> LinkWatchdog::TakeDisarmDue(Clock::time_point now) {
    if (!lastFeed_ || !tripped_) return std::nullopt;
    const Clock::time_point off = *lastFeed_ + interval_;
    if (off > now) return std::nullopt;
    Disengage();
    return off;
}

}  // namespace trelk::sim
