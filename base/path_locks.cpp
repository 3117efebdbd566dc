/*
 * Unlocks on construction and relocks on destruction, changing commandWaiting only while the lock
 * is held.
 */
#include "base/path_locks.h"

namespace trelk {

ExchangeHandOff::Scope::Scope(ExchangeHandOff& handOff) : released_(&handOff) {
    if (handOff.exchangeLock_ == nullptr || !handOff.exchangeLock_->owns_lock()) {
        // A nested scope lands here too, so only the outer one relocks.
        released_ = nullptr;
        return;
    }
    handOff.link_->commandWaiting = true;
    handOff.exchangeLock_->unlock();
}

ExchangeHandOff::Scope::~Scope() {
    if (released_ == nullptr) return;
    released_->exchangeLock_->lock();
    released_->link_->commandWaiting = false;
}

}  // namespace trelk
