#pragma once
// Which context of the process holds which controller, so that a second context
// does not open a session with a controller another one drives: a new session
// would end the holder's (the controller keeps one). One per process; a claim is
// made when discovery accepts a controller and given up when the link goes.
//
// A claim also takes the host's lock of the controller's serial number
// (platform/host_lock.h), so that another program of this host passes over it
// too; the system gives the lock up when the program ends. Programs of other
// hosts see none of it: the protocol has no way to ask a controller whether a
// session is open without changing what it drives.
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/host_lock.h"

namespace trelk {

enum class ClaimOutcome {
    CLAIMED,
    HELD_IN_PROCESS,  // another context of this process holds it
    HELD_ON_HOST,     // another program of this host holds it (not taken over)
};

// What became of the host's lock in a claim.
struct HostClaim {
    bool locked = false;     // this claim holds the host's lock
    bool tookOver = false;   // another program held it, and the claim was made all the same
    std::string holder;      // that program where the system tells, else empty
};

class ControllerClaims {
public:
    ControllerClaims() = default;
    ~ControllerClaims();
    ControllerClaims(const ControllerClaims&) = delete;
    ControllerClaims& operator=(const ControllerClaims&) = delete;

    // Claims the controller at address (network byte order) with serial for owner.
    // With takeOver a controller that another program of the host holds is claimed
    // all the same, without the host's lock; host says what became of the lock. An
    // owner holds one controller at a time.
    ClaimOutcome TryClaim(const void* owner, std::uint32_t address, std::uint32_t serial, bool takeOver,
                          HostClaim& host);
    // Takes the host's lock of owner's controller if its claim is still without it
    // (after a take-over, once the other program has let go); true when it holds it.
    bool TakeHostLockAgain(const void* owner);
    void Release(const void* owner);
    bool HeldByAnother(const void* owner, std::uint32_t address) const;

private:
    struct Claim {
        std::uint32_t address;
        std::uint32_t serial;
        platform::HostLockHandle hostLock;
    };
    mutable std::mutex lock_;
    std::map<const void*, Claim> held_;
};

// The name of a controller's lock on the host.
std::string HostLockName(std::uint32_t serial);

}  // namespace trelk
