#pragma once
// Sleeps until the steady clock has reached `deadline`. std::this_thread::sleep_until
// may return before it where the runtime sleeps in whole milliseconds, rounded down
// (mingw-w64's, on Windows and under wine, wakes up to a millisecond early), which a
// test that looks exactly at the deadline would take for a missed one.
#include <chrono>
#include <thread>

namespace trelk::test {

template <class Duration>
void SleepUntilReached(std::chrono::time_point<std::chrono::steady_clock, Duration> deadline) {
    while (std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_until(deadline);
}

}  // namespace trelk::test
