#pragma once
// The session's status exchange as the library's own thread runs it: trelkctl
// starts it once connected, and learns from the library's events what a cycle
// brought (a status committed, the link lost, a disarm) instead of exchanging
// and parsing notifications itself.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "TRELKMotionControlAPI.h"

namespace trelkctl {

// A link-down or disarm event, copied out of the callback.
struct LinkEvent {
    std::uint32_t kind = 0;
    std::int32_t result = RESULT_OK;
    std::uint32_t cause = TRELK_CAUSE_NONE;
    std::int32_t axis = -1;
    std::string text;
};

class LibraryExchange {
public:
    LibraryExchange() = default;
    ~LibraryExchange() { Stop(); }
    LibraryExchange(const LibraryExchange&) = delete;
    LibraryExchange& operator=(const LibraryExchange&) = delete;

    // Registers for the events and starts the library's thread on the default context.
    std::int32_t Start(std::chrono::milliseconds period);
    // Unregisters and stops the thread (a disconnect stops it too).
    void Stop();
    bool Running() const { return running_; }
    // Whether the next Start asks the thread to connect again by itself after a lost link.
    void SetReconnect(bool reconnect) { flags_ = reconnect ? TRELK_EXCHANGE_RECONNECT : 0u; }
    // Waits until a status is committed after the last call or until; true when one was.
    bool WaitForStatus(std::chrono::steady_clock::time_point until);
    // Waits until a link-down or disarm event is there to take, or until.
    void WaitForEvent(std::chrono::steady_clock::time_point until);
    // The oldest link-down or disarm event not taken yet.
    std::optional<LinkEvent> TakeEvent();
    // Called for every committed status, on the library's event thread (so that a
    // status committed while the session's thread waits for a command is not missed).
    void OnStatus(std::function<void()> observer);
    // Throws again what an observer threw, once.
    void RethrowObserverFailure();
    // Whether a link-up came after the newest link-down (a connection the library made again).
    bool UpSinceDown() const;
    // When the newest status event came (now, before the first).
    std::chrono::steady_clock::time_point LastStatusAt() const;

private:
    static void TRELK_CALL Take(const TRELKEvent* event, void* user);

    TRELKContext* context_ = nullptr;
    bool running_ = false;
    std::uint32_t flags_ = 0;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::uint64_t statuses_ = 0;
    std::uint64_t statusesSeen_ = 0;
    bool upSinceDown_ = false;
    std::chrono::steady_clock::time_point lastStatusAt_{};
    std::deque<LinkEvent> events_;
    std::mutex observersLock_;  // held while the observers run, on the event thread
    std::vector<std::function<void()>> observers_;
    std::exception_ptr observerFailure_;
};

// What a disarm event of the controller's own says ("a following-error trip on axis A").
std::string DisarmReason(const LinkEvent& event);

}  // namespace trelkctl
