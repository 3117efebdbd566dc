/*
 * Records which owner holds which controller and pairs the record with a host lock named after the
 * serial number. TryClaim makes the record, TakeHostLockAgain can add a lock it lacks, and Release
 * or the destructor gives the lock back.
 */
#include "base/controller_claims.h"

#include <cstdio>

namespace trelk {

namespace {
template <class Claims>
bool HeldByOther(const Claims& held, const void* owner, std::uint32_t address) {
    // The map is keyed by owner, so finding an address takes a scan. The owner's own claim does
    // not count, which lets it claim the same controller again.
    for (const auto& [holder, claim] : held)
        if (holder != owner && claim.address == address) return true;
    return false;
}
}  // namespace

std::string HostLockName(std::uint32_t serial) {
    char name[32];
    // Serial 0x1A2B gives controller-00001A2B: 19 characters, well within the buffer.
    std::snprintf(name, sizeof name, "controller-%08X", static_cast<unsigned>(serial));
    return name;
}

ControllerClaims::~ControllerClaims() {
    for (const auto& [owner, claim] : held_) platform::ReleaseHostLock(claim.hostLock);
}

ClaimOutcome ControllerClaims::TryClaim(const void* owner, std::uint32_t address, std::uint32_t serial,
                                        bool takeOver, HostClaim& host) {
    const std::lock_guard<std::mutex> lock(lock_);
    host = HostClaim{};
    // Checked before the old claim goes: a refusal here leaves the owner's previous claim in
    // place, whereas HELD_ON_HOST below comes after it was dropped.
    if (HeldByOther(held_, owner, address)) return ClaimOutcome::HELD_IN_PROCESS;
    const auto previous = held_.find(owner);
    if (previous != held_.end()) {
        platform::ReleaseHostLock(previous->second.hostLock);
        held_.erase(previous);
    }
    platform::HostLockAttempt attempt = platform::TryHostLock(HostLockName(serial));
    host.locked = attempt.lock != platform::NO_HOST_LOCK;
    host.holder = std::move(attempt.holder);
    if (attempt.heldElsewhere) {
        if (!takeOver) return ClaimOutcome::HELD_ON_HOST;
        host.tookOver = true;
    }
    // Also reached when the lock was not obtained though no other program holds it; NO_HOST_LOCK
    // is then stored, and TakeHostLockAgain can retry.
    held_[owner] = Claim{address, serial, attempt.lock};
    return ClaimOutcome::CLAIMED;
}

bool ControllerClaims::TakeHostLockAgain(const void* owner) {
    const std::lock_guard<std::mutex> lock(lock_);
    const auto claim = held_.find(owner);
    if (claim == held_.end()) return false;
    if (claim->second.hostLock == platform::NO_HOST_LOCK)
        claim->second.hostLock = platform::TryHostLock(HostLockName(claim->second.serial)).lock;
    return claim->second.hostLock != platform::NO_HOST_LOCK;
}

void ControllerClaims::Release(const void* owner) {
    const std::lock_guard<std::mutex> lock(lock_);
    const auto claim = held_.find(owner);
    if (claim == held_.end()) return;
    platform::ReleaseHostLock(claim->second.hostLock);
    held_.erase(claim);
}

bool ControllerClaims::HeldByAnother(const void* owner, std::uint32_t address) const {
    const std::lock_guard<std::mutex> lock(lock_);
    return HeldByOther(held_, owner, address);
}

}  // namespace trelk
