#pragma once
// Waiting for absolute deadlines on the monotonic clock, for one cyclic thread,
// and what the system grants such a thread.
#include <cstdint>
#include <string>

namespace trelk::platform {

// Nanoseconds of the monotonic clock the deadlines are on.
std::uint64_t MonotonicNanoseconds();

// The waiter of one thread: made, used and ended on that thread.
class CyclicTimer {
public:
    CyclicTimer();
    ~CyclicTimer();
    CyclicTimer(const CyclicTimer&) = delete;
    CyclicTimer& operator=(const CyclicTimer&) = delete;

    // Returns at deadline (MonotonicNanoseconds) or as soon after it as the system
    // wakes the thread; at once when it has passed. Signals do not end the wait early.
    void SleepUntil(std::uint64_t deadline);

private:
    void* timer_ = nullptr;  // Windows: the thread's waitable timer
};

// For the calling thread: the system's timer slack at its least (Linux: 1 ns), so
// that a wake-up is not deferred to be merged with others.
void TightenTimerSlack();

// Real-time scheduling for the calling thread (Linux: SCHED_FIFO, and the
// process's memory locked; Windows: a time-critical priority). True when the
// scheduling was granted; refusal says what the system refused (the memory lock
// alone, or the scheduling too, when the thread then runs as before).
bool RequestRealtime(std::string& refusal);

}  // namespace trelk::platform
