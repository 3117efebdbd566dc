#include "platform/win32/startup.h"

#include <winsock2.h>
#include <windows.h>
#include <timeapi.h>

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

void UseFineTimer() {
    static const bool fine = ::timeBeginPeriod(1) == TIMERR_NOERROR;
    (void)fine;
}

}  // namespace trelk::platform::win32
