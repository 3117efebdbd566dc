#include "base/path_locks.h"

namespace trelk {

namespace {
// The command path's hold of the calling thread, if it is inside a command export.
thread_local CommandPathHold* currentHold = nullptr;
}  // namespace

CommandPathHold::CommandPathHold(std::unique_lock<std::mutex>& exchangeLock, LinkRecord& link)
    : exchangeLock_(exchangeLock), link_(link), outer_(currentHold) {
    currentHold = this;
}

CommandPathHold::~CommandPathHold() { currentHold = outer_; }

ExchangeRelease::ExchangeRelease() : hold_(currentHold) {
    if (hold_ == nullptr || !hold_->exchangeLock_.owns_lock()) {
        hold_ = nullptr;
        return;
    }
    hold_->link_.commandWaiting = true;
    hold_->exchangeLock_.unlock();
}

ExchangeRelease::~ExchangeRelease() {
    if (hold_ == nullptr) return;
    hold_->exchangeLock_.lock();
    hold_->link_.commandWaiting = false;
}

}  // namespace trelk
