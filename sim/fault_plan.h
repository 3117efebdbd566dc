#pragma once
// The link faults a user rehearses against a simulated controller, as a test or
// the trelk-sim program asks for them.
#include <chrono>
#include <cstddef>

namespace trelk::sim {

enum class FaultKind {
    CablePull,   // nothing reaches the controller and nothing leaves it
    PowerCycle,  // the controller goes off, forgets its session and configuration, and comes back
};

// A fault that starts `after` the next session opens and lasts `duration`.
struct FaultPlan {
    FaultKind kind = FaultKind::CablePull;
    std::chrono::milliseconds after{0};
    std::chrono::milliseconds duration{0};
};

// What is in force now; zero durations when nothing is.
struct FaultState {
    std::chrono::milliseconds cableBackIn{0};  // the cable is out for this much longer
    std::chrono::milliseconds powerBackIn{0};  // the controller is off for this much longer
    std::size_t planned = 0;                   // plans not started yet
    bool Silent() const { return cableBackIn.count() > 0 || powerBackIn.count() > 0; }
};

}  // namespace trelk::sim
