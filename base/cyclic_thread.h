#pragma once
// A thread that runs one step on absolute deadlines, period after period: a
// deadline it wakes up too late for (the next one already due) is passed over
// and counted instead of being caught up in a burst. It keeps the figures of its
// timeliness. The step is a function of its own, so that what a cycle does (the
// data exchange, a reconnect policy) is the caller's.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/cyclic_figures.h"

namespace trelk {

// Lateness kept to the microsecond up to here; later wake-ups count in the last bin.
inline constexpr std::uint32_t LATENESS_BINS = 10'000;

class CyclicThread {
public:
    CyclicThread() = default;
    ~CyclicThread() { Stop(); }
    CyclicThread(const CyclicThread&) = delete;
    CyclicThread& operator=(const CyclicThread&) = delete;

    struct Started {
        bool started = false;          // false: no thread could be made
        bool realtimeGranted = false;
        std::string realtimeRefusal;   // what the system refused, when realtime was asked for
    };
    // Stops a running thread, then starts one that calls step() at every deadline,
    // the first one period from now. Returns once the thread runs and knows what
    // scheduling it got.
    Started Start(std::uint32_t periodMicroseconds, bool realtime, std::function<void()> step);
    // Ends the thread after its current step and joins it; nothing when none runs.
    // From the thread's own step it would wait for itself: false, nothing done.
    bool Stop();
    bool Running() const { return running_.load(); }
    bool OnThread() const { return std::this_thread::get_id() == threadId_.load(); }
    CyclicFigures Figures() const;

private:
    void Run(std::uint64_t period, std::function<void()> step);
    void Count(std::uint64_t lateness, std::uint32_t missed);

    std::thread thread_;
    std::atomic<std::thread::id> threadId_{};
    std::atomic<bool> running_{false};
    std::atomic<bool> stopping_{false};
    std::mutex stopLock_;  // one Start or Stop at a time
    mutable std::mutex figuresLock_;
    CyclicFigures figures_;
    std::vector<std::uint32_t> lateness_;  // a count per microsecond of lateness
};

// The least bin that at least percent % of the counts do not exceed (0 when none).
std::uint32_t Percentile(const std::vector<std::uint32_t>& bins, unsigned percent);
inline std::uint32_t Percentile99(const std::vector<std::uint32_t>& bins) { return Percentile(bins, 99); }

}  // namespace trelk
