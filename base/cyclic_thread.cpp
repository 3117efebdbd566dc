/*
 * Runs a caller's step on a thread of its own at fixed deadlines and gathers timing figures. Start
 * clears the figures, launches Run and waits for its scheduling result; Run sleeps, steps and
 * hands each cycle's lateness to Count. Figures turns the collected histogram into percentiles.
 * The figures and histogram share one mutex, while Stop signals through an atomic flag.
 */
#include "base/cyclic_thread.h"

#include <algorithm>
#include <future>

#include "platform/cyclic_timer.h"

namespace trelk {

std::uint32_t Percentile(const std::vector<std::uint32_t>& bins, unsigned percent) {
    std::uint64_t total = 0;
    for (const std::uint32_t count : bins) total += count;
    if (total == 0) return 0;
    // The rank is rounded up: 3 counts at 50 percent give (150 + 99) / 100 = 2, the middle one,
    // and 10 counts at 99 percent give 10, the largest. The floor of 1 keeps percent 0 from
    // matching an empty first bin.
    const std::uint64_t wanted = std::max<std::uint64_t>(1, (total * percent + 99) / 100);
    std::uint64_t seen = 0;
    for (std::size_t bin = 0; bin < bins.size(); ++bin) {
        seen += bins[bin];
        if (seen >= wanted) return static_cast<std::uint32_t>(bin);
    }
    return static_cast<std::uint32_t>(bins.size() - 1);
}

CyclicThread::Started CyclicThread::Start(std::uint32_t periodMicroseconds, bool realtime,
                                          std::function<void()> step) {
    // Called before stopLock_ is taken, because Stop locks that same non-recursive mutex.
    Stop();
    const std::lock_guard<std::mutex> one(stopLock_);
    {
        const std::lock_guard<std::mutex> hold(figuresLock_);
        figures_ = CyclicFigures{};
        figures_.periodMicroseconds = periodMicroseconds;
        lateness_.assign(LATENESS_BINS + 1, 0);
    }
    std::promise<Started> granted;
    std::future<Started> ready = granted.get_future();
    stopping_ = false;
    // Microseconds to nanoseconds, widened first: 5,000,000 us times 1000 would overflow 32 bits.
    const std::uint64_t period = static_cast<std::uint64_t>(periodMicroseconds) * 1000;
    try {
        thread_ = std::thread([this, period, realtime, &granted, step = std::move(step)]() mutable {
            platform::TightenTimerSlack();
            Started started{true, false, {}};
            if (realtime) started.realtimeGranted = platform::RequestRealtime(started.realtimeRefusal);
            {
                const std::lock_guard<std::mutex> hold(figuresLock_);
                figures_.running = true;
                figures_.realtimeGranted = started.realtimeGranted;
            }
            granted.set_value(started);
            Run(period, std::move(step));
        });
    } catch (const std::system_error&) {
        return Started{};
    }
    threadId_ = thread_.get_id();
    running_ = true;
    // The thread holds granted by reference, so this wait also keeps the promise alive until the
    // result has been set.
    return ready.get();
}

bool CyclicThread::Stop() {
    // Tested before locking: another caller may hold stopLock_ while it joins this very thread.
    if (OnThread()) return false;
    const std::lock_guard<std::mutex> one(stopLock_);
    if (!thread_.joinable()) return true;
    stopping_ = true;
    // Nothing here wakes the timer, so the join can last for the rest of the current period.
    thread_.join();
    threadId_ = std::thread::id{};
    running_ = false;
    const std::lock_guard<std::mutex> hold(figuresLock_);
    figures_.running = false;
    return true;
}

void CyclicThread::Run(std::uint64_t period, std::function<void()> step) {
    platform::CyclicTimer timer;
    std::uint64_t deadline = platform::MonotonicNanoseconds() + period;
    while (!stopping_.load()) {
        timer.SleepUntil(deadline);
        if (stopping_.load()) break;
        const std::uint64_t woke = platform::MonotonicNanoseconds();
        const std::uint64_t lateness = woke > deadline ? woke - deadline : 0;
        step();
        // Deadlines that passed while it slept late or stepped long are passed over.
        deadline += period;
        const std::uint64_t now = platform::MonotonicNanoseconds();
        std::uint32_t missed = 0;
        if (now > deadline) {
            // With a period of 1000, a deadline of 6000 and now at 7300, behind is 1300 / 1000 + 1
            // = 2: 6000 and 7000 are missed and the next deadline is 8000, still on the original
            // grid.
            const std::uint64_t behind = (now - deadline) / period + 1;
            missed = static_cast<std::uint32_t>(std::min<std::uint64_t>(behind, 0xFFFFFFFFu));
            deadline += behind * period;
        }
        Count(lateness, missed);
    }
}

void CyclicThread::Count(std::uint64_t lateness, std::uint32_t missed) {
    const std::uint64_t microseconds = lateness / 1000;
    const std::lock_guard<std::mutex> hold(figuresLock_);
    figures_.cyclesRun += 1;
    figures_.deadlinesMissed += missed;
    figures_.latenessWorstMicroseconds = static_cast<std::uint32_t>(
        std::max<std::uint64_t>(figures_.latenessWorstMicroseconds, std::min<std::uint64_t>(microseconds, 0xFFFFFFFFu)));
    // A wake-up 25,000 us late lands in bin 10,000, so percentiles stop there while the worst
    // figure keeps 25,000.
    lateness_[std::min<std::uint64_t>(microseconds, LATENESS_BINS)] += 1;
}

CyclicFigures CyclicThread::Figures() const {
    const std::lock_guard<std::mutex> hold(figuresLock_);
    CyclicFigures figures = figures_;
    figures.latenessP99Microseconds = Percentile(lateness_, 99);
    figures.latenessMedianMicroseconds = Percentile(lateness_, 50);
    return figures;
}

}  // namespace trelk
