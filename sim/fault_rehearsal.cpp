#include "sim/fault_rehearsal.h"

#include <algorithm>

namespace trelk::sim {

namespace {
using Clock = FaultRehearsal::Clock;

bool Until(const std::optional<Clock::time_point>& end, Clock::time_point now) { return end && now < *end; }

std::chrono::milliseconds Left(const std::optional<Clock::time_point>& end, Clock::time_point now) {
    if (!Until(end, now)) return std::chrono::milliseconds(0);
    // Rounded up, so that a fault still in force never shows as 0 ms.
    return std::chrono::ceil<std::chrono::milliseconds>(*end - now);
}

// A fault started while the same one is in force lasts until the later end.
void Extend(std::optional<Clock::time_point>& end, Clock::time_point now, std::chrono::milliseconds duration) {
    const Clock::time_point wanted = now + duration;
    end = Until(end, now) ? std::max(*end, wanted) : wanted;
}
}  // namespace

void FaultRehearsal::PullCable(Clock::time_point now, std::chrono::milliseconds duration) {
    if (duration.count() <= 0) {
        cableBack_.reset();
        return;
    }
    Extend(cableBack_, now, duration);
}

void FaultRehearsal::CutPower(Clock::time_point now, std::chrono::milliseconds offTime) {
    // Even a blink of the power loses what the controller holds.
    Extend(powerBack_, now, std::max(offTime, std::chrono::milliseconds(0)));
}

void FaultRehearsal::Plan(const FaultPlan& plan) { planned_.push_back({plan, std::nullopt}); }

void FaultRehearsal::SessionOpened(Clock::time_point now) {
    for (Planned& planned : planned_)
        if (!planned.due) planned.due = now + planned.plan.after;
}

bool FaultRehearsal::StartDue(Clock::time_point now) {
    bool powerCut = false;
    for (auto it = planned_.begin(); it != planned_.end();) {
        if (!it->due || *it->due > now) {
            ++it;
            continue;
        }
        // Counted from when it was due, so that a late look does not lengthen the fault.
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - *it->due);
        const std::chrono::milliseconds rest = std::max(it->plan.duration - elapsed, std::chrono::milliseconds(0));
        if (it->plan.kind == FaultKind::CablePull) {
            if (rest.count() > 0) Extend(cableBack_, now, rest);
        } else {
            CutPower(now, rest);
            powerCut = true;
        }
        it = planned_.erase(it);
    }
    return powerCut;
}

bool FaultRehearsal::Silent(Clock::time_point now) const { return Until(cableBack_, now) || Until(powerBack_, now); }

FaultState FaultRehearsal::State(Clock::time_point now) const {
    return {Left(cableBack_, now), Left(powerBack_, now), planned_.size()};
}

}  // namespace trelk::sim
