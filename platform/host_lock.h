#pragma once
// A claim on a name that every program of this host sees and that the system
// gives up by itself when the holding program ends, however it ends.
#include <cstdint>
#include <string>

namespace trelk::platform {

enum class HostLockHandle : std::uintptr_t {};
inline constexpr HostLockHandle NO_HOST_LOCK{~std::uintptr_t{0}};

struct HostLockAttempt {
    HostLockHandle lock = NO_HOST_LOCK;  // taken for this process, or NO_HOST_LOCK
    bool heldElsewhere = false;          // another program of the host holds it
    std::string holder;                  // that program where the system tells ("trelkctl (pid 4711)")
};

// Tries to take the lock of name (letters, digits and '-' only) for this process.
// Neither taken nor held elsewhere: the system gave no lock (a folder that cannot
// be written, no such object).
HostLockAttempt TryHostLock(const std::string& name);
void ReleaseHostLock(HostLockHandle lock);

}  // namespace trelk::platform
