#pragma once
// The controller's own link timeout. While the drives are armed for a session,
// every status request shows that a host still watches the machine. When they stop
// coming, the controller first brakes every axis and reports its link timeout
// (status flag bit 1) while still armed, then switches the drives off, at the
// latest one interval after the last request. A host that comes back in between
// is answered once with the timeout shown while armed, so that it learns why the
// drives went off; they go off right after that answer.
#include <chrono>
#include <cstdint>
#include <optional>

namespace trelk::sim {

class LinkWatchdog {
public:
    using Clock = std::chrono::steady_clock;

    // The interval is this many cycle periods of the session, never less than the
    // floor and never more than the cap: whatever period a session states, an
    // unwatched machine is stopped within the cap.
    static constexpr std::uint32_t CYCLES = 100;
    static constexpr std::chrono::milliseconds DEFAULT_FLOOR{1000};
    static constexpr std::chrono::milliseconds DEFAULT_CAP{5000};

    // A floor of 0 turns the watchdog off. A cap of 0 or less is the default cap;
    // a cap below the floor wins over it.
    explicit LinkWatchdog(std::chrono::milliseconds floor = DEFAULT_FLOOR, std::chrono::milliseconds cap = DEFAULT_CAP);

    // The host showed itself (an arm, a status request): the interval starts again.
    // A link timeout already reported stays: the drives go off regardless.
    void Feed(Clock::time_point now, std::uint32_t cyclePeriodMs);
    // Drives off: nothing to watch until the next arm.
    void Disengage();

    // The instant the watchdog brakes the axes and reports the timeout, once it has come.
    std::optional<Clock::time_point> TakeTripDue(Clock::time_point now);
    // The instant the drives go off, once it has come.
    std::optional<Clock::time_point> TakeDisarmDue(Clock::time_point now);

    bool Tripped() const { return tripped_; }
    std::chrono::milliseconds Floor() const { return floor_; }
    std::chrono::milliseconds Cap() const { return cap_; }
    // The session's cycle period travels as 32 bits and is read as a signed number:
    // 0 or less gives the floor.
    std::chrono::milliseconds Interval(std::uint32_t cyclePeriodMs) const;

private:
    std::chrono::milliseconds floor_;
    std::chrono::milliseconds cap_;
    std::optional<Clock::time_point> lastFeed_;
    std::chrono::milliseconds interval_{0};
    bool tripped_ = false;
};

}  // namespace trelk::sim
