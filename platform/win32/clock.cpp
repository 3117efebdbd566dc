/*
 * Wraps the performance counter for measuring intervals, millisecond sleeps and the local
 * wall-clock time as text.
 */
#include "platform/clock.h"

#include <windows.h>

#include <cstdio>

#include "platform/win32/startup.h"

namespace trelk::platform {

std::uint64_t ReadCounter() {
    LARGE_INTEGER now;
    ::QueryPerformanceCounter(&now);
    return static_cast<std::uint64_t>(now.QuadPart);
}

bool ReadCounterFrequency(double& ticksPerSecond) {
    LARGE_INTEGER frequency;
    if (!::QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0) return false;
    ticksPerSecond = static_cast<double>(frequency.QuadPart);
    return true;
}

void ReleaseFineTimer() { win32::EndFineTimer(); }

// The first sleep raises the timer resolution, which then stays raised until ReleaseFineTimer.
void SleepMilliseconds(unsigned milliseconds) {
    win32::UseFineTimer();
    ::Sleep(milliseconds);
}

void FormatTimeOfDay(char* text, unsigned size) {
    SYSTEMTIME local;
    ::GetLocalTime(&local);
    // The text takes 9 bytes with its terminator, as in "09:05:07"; a smaller size cuts it short.
    std::snprintf(text, size, "%02u:%02u:%02u", local.wHour, local.wMinute, local.wSecond);
}

}  // namespace trelk::platform
