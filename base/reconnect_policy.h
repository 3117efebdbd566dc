#pragma once
// When the library connects again by itself after its link dropped, and when it
// does not: the decision and the back-off, apart from the thread that acts on them.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/result_codes.h"

namespace trelk {

// What a successful connect asked for, so that a reconnection asks the same.
struct ConnectRequest {
    std::string controllers;   // the list of zelxAPIConnectTo; empty: the broadcast on every adapter
    std::string serialFilter;  // as the caller gave it
    std::int32_t cyclePeriod = 0;
    std::int32_t linkTimeout = 0;
    bool takeOver = false;
};

// Why the data exchange dropped the link, as far as connecting again is concerned.
enum class LinkDrop {
    TIMED_OUT,          // no reply within the link timeout: a pulled cable, a controller off
    POWER_CYCLED,       // a reply without this session after a silence: the controller restarted
    SESSION_TAKEN,      // a reply of another session at once: another host connected
    FIRMWARE_REFUSED,   // the controller refused this host's firmware version
};

// The drop told from the exchange's result and the silence before the reply that
// ended it (millisecond clock: now minus the last committed reply). A controller
// that restarted was silent while it was off; another host's session shows in the
// very next reply. cyclePeriod [ms].
LinkDrop ClassifyLinkDrop(ResultCode exchangeResult, std::uint32_t silenceMilliseconds, std::uint16_t cyclePeriod);

// Whether a drop is worth connecting again for: never when another host has the
// controller (taking it back would stop that host's machine) or the controller
// refuses the firmware (it would refuse again).
bool ReconnectsAfter(LinkDrop drop);

// Its words, for the notifications ("the link timed out").
const char* LinkDropText(LinkDrop drop);

// Attempts 0.5 s apart at first, each wait twice the last, at most 5 s.
class ReconnectSchedule {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds FIRST_WAIT{500};
    static constexpr std::chrono::milliseconds LONGEST_WAIT{5000};

    // The link dropped at now: the first attempt is due FIRST_WAIT later.
    void Start(Clock::time_point now);
    void Stop() { due_.reset(); }
    bool Active() const { return due_.has_value(); }
    bool Due(Clock::time_point now) const { return due_ && now >= *due_; }
    // An attempt failed at now: the next one is due after the next, longer wait.
    void Failed(Clock::time_point now);
    unsigned Attempt() const { return attempt_; }  // the number of the attempt due (from 1)
    std::chrono::milliseconds Wait() const { return wait_; }

private:
    std::optional<Clock::time_point> due_;
    std::chrono::milliseconds wait_{FIRST_WAIT};
    unsigned attempt_ = 0;
};

// A context's reconnection: what its last connect asked for (written by the
// connect, on the command path), whether its exchange thread connects again by
// itself, and when (under the exchange lock).
struct ReconnectState {
    std::optional<ConnectRequest> request;
    bool enabled = false;
    ReconnectSchedule schedule;
    // An attempt runs (it holds the command lock): commands are refused meanwhile.
    std::atomic<bool> attempting{false};
};

}  // namespace trelk
