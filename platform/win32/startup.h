#pragma once
// What the Windows layer starts once per load of the library and never stops.

namespace trelk::platform::win32 {

// Winsock 2.2, before the first socket or adapter list.
void StartSocketLayer();

// A 1 ms system timer, so that millisecond sleeps and readiness waits end close to
// when they were asked to instead of on the next 15.6 ms tick.
void UseFineTimer();

}  // namespace trelk::platform::win32
