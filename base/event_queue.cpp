/*
 * Passes events from reporting threads to one registered callback. Push numbers and queues a
 * record under lock_ and wakes Run, which takes records in order and calls the callback with the
 * lock released. SetCallback and Close change the registration; where both mutexes are needed,
 * registration_ is taken before lock_.
 */
#include "base/event_queue.h"

#include <chrono>
#include <system_error>

namespace trelk {

namespace {
std::uint64_t NowMicroseconds() {
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}
}  // namespace

std::int32_t EventQueue::SetCallback(TRELKEventCallback callback, void* user, std::uint32_t kinds) {
    // A callback that got past this point would wait for its own call to end, or join its own
    // thread.
    if (OnEventThread()) return RESULT_WOULD_DEADLOCK;
    const std::lock_guard<std::mutex> one(registration_);
    std::unique_lock<std::mutex> held(lock_);
    if (closed_) return RESULT_INVALID_ARGUMENT;
    if (callback == nullptr || kinds == 0) {
        EndThread(held);
        return RESULT_OK;
    }
    // The old callback's running call ends before the new one takes over.
    idle_.wait(held, [&] { return !inCallback_; });
    callback_ = callback;
    user_ = user;
    kinds_ = kinds;
    // A running thread is kept and picks up the new callback. Events still queued go to that
    // callback if their kind is among the new kinds.
    if (thread_.joinable()) return RESULT_OK;
    // EndThread leaves this true, and a new thread would return at once.
    stopping_ = false;
    try {
        thread_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
        callback_ = nullptr;
        kinds_ = 0;
        return RESULT_INTERNAL_ERROR;
    }
    threadId_ = thread_.get_id();
    return RESULT_OK;
}

void EventQueue::EndThread(std::unique_lock<std::mutex>& held) {
    kinds_ = 0;
    callback_ = nullptr;
    user_ = nullptr;
    queue_.clear();
    if (!thread_.joinable()) return;
    stopping_ = true;
    wake_.notify_all();
    std::thread ending = std::move(thread_);
    // Run needs lock_ to see stopping_ or to come back from a callback, so joining with it held
    // would deadlock.
    held.unlock();
    if (ending.get_id() == std::this_thread::get_id()) {
        // Only the context's last holder ending inside a callback gets here: the thread
        // ends by itself once that callback returns.
        ending.detach();
    } else {
        ending.join();
    }
    threadId_ = std::thread::id{};
    held.lock();
}

void EventQueue::Close() {
    if (OnEventThread()) {
        std::unique_lock<std::mutex> held(lock_);
        closed_ = true;
        EndThread(held);
        return;
    }
    const std::lock_guard<std::mutex> one(registration_);
    std::unique_lock<std::mutex> held(lock_);
    closed_ = true;
    EndThread(held);
}

void EventQueue::Push(EventRecord record) {
    if (!Wants(record.kind)) return;
    const std::uint64_t now = NowMicroseconds();
    const std::lock_guard<std::mutex> hold(lock_);
    // Asked again under the lock, as the callback may have been removed or its kinds changed since
    // the first, lock-free test.
    if ((kinds_.load() & record.kind) == 0) return;
    // Counted before the room check, so a dropped event leaves a gap: if 4097 finds the queue
    // full, the next one accepted is 4098 or later.
    number_ += 1;
    if (queue_.size() >= MAX_QUEUED_EVENTS) {
        dropped_ += 1;
        return;
    }
    Queued queued{};
    queued.event.size = sizeof(TRELKEvent);
    queued.event.kind = record.kind;
    queued.event.result = record.result;
    queued.event.axis = record.axis;
    queued.event.sequenceId = record.sequenceId;
    queued.event.cause = record.cause;
    queued.event.number = number_;
    queued.event.timeMicroseconds = now;
    queued.text = std::move(record.text);
    queue_.push_back(std::move(queued));
    wake_.notify_one();
}

void EventQueue::Run() {
    std::unique_lock<std::mutex> held(lock_);
    for (;;) {
        wake_.wait(held, [&] { return stopping_ || !queue_.empty(); });
        // Stopping comes before delivery: whatever is still queued is not passed on.
        if (stopping_) return;
        Queued next = std::move(queue_.front());
        queue_.pop_front();
        if ((kinds_.load() & next.event.kind) == 0 || callback_ == nullptr) continue;
        const TRELKEventCallback callback = callback_;
        void* const user = user_;
        // Set before the lock is released, so that SetCallback waits on idle_ for this call to
        // finish.
        inCallback_ = true;
        held.unlock();
        // Set only now, since moving a short string moves its characters too. The pointer is good
        // until the callback returns; a callback that needs the text longer must copy it.
        next.event.text = next.text.c_str();
        callback(&next.event, user);
        held.lock();
        inCallback_ = false;
        idle_.notify_all();
    }
}

}  // namespace trelk
