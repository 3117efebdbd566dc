#include "platform/cyclic_timer.h"

#include <errno.h>
#include <pthread.h>
#include <sched.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

namespace trelk::platform {

namespace {
constexpr int REALTIME_PRIORITY = 80;  // above interrupt threads' default of 50, below the kernel's own at 99
}

std::uint64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ULL + static_cast<std::uint64_t>(now.tv_nsec);
}

CyclicTimer::CyclicTimer() = default;
CyclicTimer::~CyclicTimer() = default;

void CyclicTimer::SleepUntil(std::uint64_t deadline) {
    const timespec at{static_cast<time_t>(deadline / 1'000'000'000ULL), static_cast<long>(deadline % 1'000'000'000ULL)};
    // An absolute deadline: a signal's interruption resumes towards the same instant.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

void TightenTimerSlack() {
#if defined(__linux__)
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
}

bool RequestRealtime(std::string& refusal) {
    refusal.clear();
    // Locked memory keeps a page fault out of the cycle; without it the scheduling still helps.
    if (mlockall(MCL_CURRENT | MCL_FUTURE) != 0) refusal = std::string("mlockall: ") + strerror(errno);
    sched_param parameter{};
    parameter.sched_priority = REALTIME_PRIORITY;
    const int failed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &parameter);
    if (failed == 0) return true;
    if (!refusal.empty()) refusal += "; ";
    refusal += std::string("SCHED_FIFO: ") + strerror(failed);
    return false;
}

}  // namespace trelk::platform
