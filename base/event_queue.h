#pragma once
// A context's events on their way to the caller's callback: a bounded queue that
// any path fills without waiting, and the event thread that empties it into the
// callback with no lock of the library held. Registering starts the thread,
// unregistering (and the end of the context) joins it; replacing or unregistering
// the callback returns only when no call of the old one runs.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include "TRELKMotionControlAPI.h"

namespace trelk {

// One event as a path reports it; its number and time are given when it is queued.
struct EventRecord {
    std::uint32_t kind = 0;
    std::int32_t result = RESULT_OK;
    std::int32_t axis = -1;
    std::int32_t sequenceId = 0;
    std::uint32_t cause = TRELK_CAUSE_NONE;
    std::string text;
};

inline constexpr std::size_t MAX_QUEUED_EVENTS = 4096;

class EventQueue {
public:
    EventQueue() = default;
    ~EventQueue() { Close(); }
    EventQueue(const EventQueue&) = delete;
    EventQueue& operator=(const EventQueue&) = delete;

    // Registers, replaces or (null callback or no kind) unregisters. From the event
    // thread itself RESULT_WOULD_DEADLOCK and nothing changes; after Close
    // RESULT_INVALID_ARGUMENT. RESULT_INTERNAL_ERROR when no thread could be made.
    std::int32_t SetCallback(TRELKEventCallback callback, void* user, std::uint32_t kinds);
    // Whether a callback takes this kind: a path builds an event only then.
    bool Wants(std::uint32_t kind) const { return (kinds_.load() & kind) != 0; }
    // Queues the event if a callback takes its kind; never waits for the callback.
    void Push(EventRecord event);
    // Unregisters for good: later registrations are refused.
    void Close();
    bool OnEventThread() const { return std::this_thread::get_id() == threadId_.load(); }
    std::uint32_t Dropped() const { return dropped_.load(); }

private:
    struct Queued {
        TRELKEvent event;
        std::string text;
    };
    void Run();
    void EndThread(std::unique_lock<std::mutex>& held);

    mutable std::mutex lock_;  // after every lock of the library (base/path_locks.h)
    std::condition_variable wake_;
    std::condition_variable idle_;
    std::deque<Queued> queue_;
    TRELKEventCallback callback_ = nullptr;
    void* user_ = nullptr;
    std::atomic<std::uint32_t> kinds_{0};
    bool inCallback_ = false;
    bool stopping_ = false;
    bool closed_ = false;
    std::uint32_t number_ = 0;
    std::atomic<std::uint32_t> dropped_{0};
    std::thread thread_;
    std::atomic<std::thread::id> threadId_{};
    std::mutex registration_;  // one registration change at a time
};

}  // namespace trelk
