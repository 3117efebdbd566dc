#include "base/path_locks.h"

#include <atomic>

namespace trelk {

namespace {
// The command path's hold of the calling thread, if it is inside a command export.
thread_local CommandPathHold* currentHold = nullptr;
std::atomic<bool> keepThroughWaits{false};
}  // namespace

CommandPathHold::CommandPathHold(std::unique_lock<std::mutex>& exchangeLock, LinkRecord& link)
    : exchangeLock_(exchangeLock), link_(link), outer_(currentHold) {
    currentHold = this;
}

CommandPathHold::~CommandPathHold() { currentHold = outer_; }

ExchangeRelease::ExchangeRelease() : hold_(currentHold) {
    if (hold_ == nullptr || !hold_->exchangeLock_.owns_lock() || keepThroughWaits.load(std::memory_order_relaxed)) {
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

void KeepExchangeLockThroughCommandWaits(bool keep) { keepThroughWaits.store(keep, std::memory_order_relaxed); }

}  // namespace trelk
