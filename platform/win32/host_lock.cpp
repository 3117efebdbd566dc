#include "platform/host_lock.h"

#include <windows.h>

namespace trelk::platform {

namespace {
// The claim is the named object's existence: it lasts while a handle to it is open,
// and the system closes a program's handles when it ends. Owning the mutex would
// tie the claim to the thread that connected, which may end before the link does.
HANDLE CreateClaim(const std::wstring& name) {
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return INVALID_HANDLE_VALUE;
    }
    return mutex;
}
}  // namespace

HostLockAttempt TryHostLock(const std::string& name) {
    // The system does not say which program holds a mutex: the holder stays unnamed.
    HostLockAttempt attempt;
    const std::wstring wide(name.begin(), name.end());
    // Every session's programs see a Global name; making one may need a privilege
    // the program lacks, and then its own session's Local name is what it has.
    HANDLE claim = CreateClaim(L"Global\\TRELK-" + wide);
    if (claim == nullptr) claim = CreateClaim(L"Local\\TRELK-" + wide);
    if (claim == INVALID_HANDLE_VALUE) {
        attempt.heldElsewhere = true;
    } else if (claim != nullptr) {
        attempt.lock = static_cast<HostLockHandle>(reinterpret_cast<std::uintptr_t>(claim));
    }
    return attempt;
}

void ReleaseHostLock(HostLockHandle lock) {
    if (lock != NO_HOST_LOCK) ::CloseHandle(reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(lock)));
}

}  // namespace trelk::platform
