#pragma once
// What the Windows layer starts on first use: the socket layer (kept until the
// library is unloaded) and the fine system timer (given back at dispose).

namespace trelk::platform::win32 {

// Winsock 2.2, before the first socket or adapter list.
void StartSocketLayer();

// A 1 ms system timer, so that millisecond sleeps and readiness waits end close to
// when they were asked to instead of on the next 15.6 ms tick. Asked for once
// until EndFineTimer gives it back.
void UseFineTimer();
void EndFineTimer();
// Whether this library holds the 1 ms system timer now.
bool FineTimerHeld();

}  // namespace trelk::platform::win32
