#pragma once
// Which context of the process holds which controller, so that a second context
// does not open a session with a controller another one drives: a new session
// would end the holder's (the controller keeps one). One per process; a claim is
// made when discovery accepts a controller and given up when the link goes.
#include <cstdint>
#include <map>
#include <mutex>

namespace trelk {

class ControllerClaims {
public:
    // Claims the controller at address (network byte order) for owner; false when
    // another owner holds it. An owner holds one controller at a time.
    bool TryClaim(const void* owner, std::uint32_t address);
    void Release(const void* owner);
    bool HeldByAnother(const void* owner, std::uint32_t address) const;

private:
    mutable std::mutex lock_;
    std::map<const void*, std::uint32_t> held_;
};

}  // namespace trelk
