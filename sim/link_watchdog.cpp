#include "sim/link_watchdog.h"

#include <algorithm>

namespace trelk::sim {

std::chrono::milliseconds LinkWatchdog::Interval(std::uint32_t cyclePeriodMs) const {
    const std::chrono::milliseconds fromCycle{static_cast<std::int64_t>(cyclePeriodMs) * CYCLES};
    return std::max(floor_, fromCycle);
}

void LinkWatchdog::Feed(Clock::time_point now, std::uint32_t cyclePeriodMs) {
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
