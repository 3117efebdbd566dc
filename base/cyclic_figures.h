#pragma once
// What a cyclic thread reports of itself: its period, the deadlines it kept and
// missed, how late it woke, and whether real-time scheduling was granted.
#include <cstdint>

namespace trelk {

struct CyclicFigures {
    bool running = false;
    std::uint32_t periodMicroseconds = 0;
    std::uint32_t cyclesRun = 0;
    std::uint32_t deadlinesMissed = 0;
    std::uint32_t latenessWorstMicroseconds = 0;
    std::uint32_t latenessP99Microseconds = 0;
    std::uint32_t latenessMedianMicroseconds = 0;
    bool realtimeGranted = false;
};

}  // namespace trelk
