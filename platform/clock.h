#pragma once
// Monotonic high-resolution counter and sleeping, the library's only sense of time.
#include <cstdint>

namespace trelk::platform {

// Current value of the monotonic counter, in counter ticks.
std::uint64_t ReadCounter();

// Ticks per second of ReadCounter; false when the platform cannot tell.
bool ReadCounterFrequency(double& ticksPerSecond);

void SleepMilliseconds(unsigned milliseconds);

// Gives back what sleeps and waits asked of the system to end on time (Windows:
// the 1 ms system timer, which costs every process power while held); the next
// sleep or wait asks again. Nothing to give back elsewhere.
void ReleaseFineTimer();

// Wall-clock time of day as "HH:MM:SS" (local time) into text, which holds at least 9 bytes.
void FormatTimeOfDay(char* text, unsigned size);

}  // namespace trelk::platform
