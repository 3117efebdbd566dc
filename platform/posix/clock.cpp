/*
 * Takes time from the system's monotonic clock in nanoseconds, and the time of day from the wall
 * clock.
 */
#include "platform/clock.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace trelk::platform {

std::uint64_t ReadCounter() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000ULL + static_cast<std::uint64_t>(now.tv_nsec);
}

bool ReadCounterFrequency(double& ticksPerSecond) {
    // Must match the unit of ReadCounter, whose ticks are nanoseconds.
    ticksPerSecond = 1e9;
    return true;
}

void ReleaseFineTimer() {}

void SleepMilliseconds(unsigned milliseconds) {
    // 2500 ms becomes 2 s and 500,000,000 ns; nanosleep refuses a nanosecond part of a full second
    // or more.
    timespec left{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1'000'000L};
    // A signal (the console's quit events) must not shorten a protocol pause.
    while (nanosleep(&left, &left) == -1 && errno == EINTR) {
    }
}

void FormatTimeOfDay(char* text, unsigned size) {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own structure, so threads do not share a result.
    localtime_r(&now, &local);
    std::snprintf(text, size, "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
}

}  // namespace trelk::platform
