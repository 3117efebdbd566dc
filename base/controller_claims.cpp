/*
 * Keeps a table from owner to claimed address, with lookup and entry under one lock, so that two
 * contexts cannot both claim the same controller.
 */
#include "base/controller_claims.h"

namespace trelk {

namespace {
bool HeldByOther(const std::map<const void*, std::uint32_t>& held, const void* owner, std::uint32_t address) {
    for (const auto& [holder, claimed] : held)
        if (holder != owner && claimed == address) return true;
    return false;
}
}  // namespace

bool ControllerClaims::TryClaim(const void* owner, std::uint32_t address) {
    const std::lock_guard<std::mutex> lock(lock_);
    if (HeldByOther(held_, owner, address)) return false;
    // Replaces an earlier claim of the same owner, so moving to a second address frees the first.
    held_[owner] = address;
    return true;
}

void ControllerClaims::Release(const void* owner) {
    const std::lock_guard<std::mutex> lock(lock_);
    held_.erase(owner);
}

bool ControllerClaims::HeldByAnother(const void* owner, std::uint32_t address) const {
    const std::lock_guard<std::mutex> lock(lock_);
    return HeldByOther(held_, owner, address);
}

}  // namespace trelk
