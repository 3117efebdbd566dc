#include "platform/cyclic_timer.h"

#include <windows.h>

#include "platform/win32/startup.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace trelk::platform {

namespace {
double CounterTicksPerNanosecond() {
    static const double ticks = [] {
        LARGE_INTEGER frequency;
        ::QueryPerformanceFrequency(&frequency);
        return static_cast<double>(frequency.QuadPart) / 1e9;
    }();
    return ticks;
}
}  // namespace

std::uint64_t MonotonicNanoseconds() {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<std::uint64_t>(static_cast<double>(now.QuadPart) / CounterTicksPerNanosecond());
}

CyclicTimer::CyclicTimer() {
    // The high-resolution timer (Windows 10 1803 on) wakes within a fraction of a
    // millisecond; where the system has none, the plain one with the fine timer period.
    timer_ = ::CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (timer_ == nullptr) {
        win32::UseFineTimer();
        timer_ = ::CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
    }
}

CyclicTimer::~CyclicTimer() {
    if (timer_ != nullptr) ::CloseHandle(timer_);
}

void CyclicTimer::SleepUntil(std::uint64_t deadline) {
    const std::uint64_t now = MonotonicNanoseconds();
    if (deadline <= now) return;
    // The timer's absolute times are of the wall clock, which may be set: a
    // relative due time (negative, in 100 ns) from the monotonic clock instead.
    const std::uint64_t left = deadline - now;
    if (timer_ == nullptr) {
        ::Sleep(static_cast<DWORD>(left / 1'000'000ULL));
        return;
    }
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>((left + 99) / 100);
    if (::SetWaitableTimer(timer_, &due, 0, nullptr, nullptr, FALSE)) {
        ::WaitForSingleObject(timer_, INFINITE);
    } else {
        ::Sleep(static_cast<DWORD>(left / 1'000'000ULL));
    }
}

void TightenTimerSlack() { win32::UseFineTimer(); }

bool RequestRealtime(std::string& refusal) {
    refusal.clear();
    if (::SetThreadPriority(::GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL)) return true;
    refusal = "SetThreadPriority(THREAD_PRIORITY_TIME_CRITICAL) failed with error " + std::to_string(::GetLastError());
    return false;
}

}  // namespace trelk::platform
