#include "platform/win32/startup.h"

#include <winsock2.h>
#include <windows.h>
#include <timeapi.h>

#include <mutex>

namespace trelk::platform::win32 {

void StartSocketLayer() {
    // Started on first use rather than when the library is loaded: nothing may
    // load other libraries while the loader lock is held.
    static const bool started = [] {
        WSADATA data;
        return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    (void)started;  // a failure shows up as sockets that cannot be created
}

namespace {
// Every timeBeginPeriod is paired with one timeEndPeriod, whichever threads sleep
// and dispose.
std::mutex fineTimerLock;
bool fineTimerHeld = false;
}  // namespace

void UseFineTimer() {
    const std::lock_guard<std::mutex> lock(fineTimerLock);
    if (!fineTimerHeld) fineTimerHeld = ::timeBeginPeriod(1) == TIMERR_NOERROR;
}

void EndFineTimer() {
    const std::lock_guard<std::mutex> lock(fineTimerLock);
    if (fineTimerHeld) ::timeEndPeriod(1);
    fineTimerHeld = false;
}

bool FineTimerHeld() {
    const std::lock_guard<std::mutex> lock(fineTimerLock);
    return fineTimerHeld;
}

}  // namespace trelk::platform::win32
