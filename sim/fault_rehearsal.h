#pragma once
// When the simulated controller is cut off: a pulled cable or a power cut, in
// force for a set time, started at once or planned for a while after the next
// session opens. Not thread-safe by itself: the Simulator serialises every call.
#include <chrono>
#include <optional>
#include <vector>

#include "sim/fault_plan.h"

namespace trelk::sim {

class FaultRehearsal {
public:
    using Clock = std::chrono::steady_clock;

    // The cable is out from now for `duration`; 0 puts it back at once.
    void PullCable(Clock::time_point now, std::chrono::milliseconds duration);
    // The power is off from now for `offTime`; the caller resets the controller.
    void CutPower(Clock::time_point now, std::chrono::milliseconds offTime);
    void Plan(const FaultPlan& plan);
    // A session opened: the plans not yet timed count from now.
    void SessionOpened(Clock::time_point now);
    // Starts the plans that are due. True when one of them cut the power, so the
    // caller resets the controller.
    bool StartDue(Clock::time_point now);

    // Nothing reaches the controller and nothing leaves it.
    bool Silent(Clock::time_point now) const;
    FaultState State(Clock::time_point now) const;

private:
    struct Planned {
        FaultPlan plan;
        std::optional<Clock::time_point> due;  // none until a session opens
    };
    std::optional<Clock::time_point> cableBack_;
    std::optional<Clock::time_point> powerBack_;
    std::vector<Planned> planned_;
};

}  // namespace trelk::sim
