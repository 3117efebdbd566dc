#pragma once
// One connection to the controller for the length of an invocation: the library set
// up, the configuration loaded, the controller connected, and the status exchanged
// every cycle period while commands wait for their effect.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/trelkctl/command_line.h"
#include "tools/trelkctl/config_check.h"
#include "tools/trelkctl/library_exchange.h"
#include "tools/trelkctl/output.h"

namespace trelkctl {

using Clock = std::chrono::steady_clock;

// A library call or an awaited effect failed; code is the result code to exit with.
class SessionFailure : public std::runtime_error {
public:
    SessionFailure(std::int32_t code, const std::string& message) : std::runtime_error(message), code_(code) {}
    std::int32_t code() const { return code_; }

private:
    std::int32_t code_;
};

// The session must stop at once: the user asked to quit (Ctrl-C, hang-up or
// termination), or what trelkctl prints can no longer be written (the reader of a
// pipe went away), so nobody watches the machine any more.
class Interrupted : public std::runtime_error {
public:
    enum class Cause { QuitRequest, OutputLost };
    explicit Interrupted(Cause cause)
        : std::runtime_error(cause == Cause::QuitRequest ? "interrupted" : "output lost"), cause_(cause) {}
    Cause cause() const { return cause_; }

private:
    Cause cause_;
};

// A move ended where the controller stopped it, short of its target (a soft limit).
inline constexpr int EXIT_STOPPED_SHORT = 10;
inline constexpr int EXIT_USAGE = 64;
inline constexpr int EXIT_OUTPUT_LOST = 74;
inline constexpr int EXIT_INTERRUPTED = 130;

class Session {
public:
    Session(const SessionOptions& options, Output& output);

    // Console, library reset, configuration load, connection (retried until the
    // connect timeout). Throws SessionFailure or Interrupted.
    void Open(const std::string& configPath);

    // Whether the failure was the link going down (timed out, or the controller
    // answered for another session, as after its power was cycled).
    bool LinkLost(const SessionFailure& failure) const;
    // The last session mismatch came while replies kept coming: another host opened a
    // session with the controller (rather than the controller's power being cycled).
    bool TakenOver() const { return takenOver_; }
    // After a lost link: connects again as Open does, until the deadline, which
    // downloads the configuration again and so leaves the controller disarmed.
    // Throws SessionFailure (RESULT_OFFLINE when the link did not come back) or Interrupted.
    void Reconnect(Clock::time_point deadline);
    // From now on the library's exchange thread connects again by itself after a lost link.
    void LetLibraryReconnect();
    // After a lost link with the library connecting again: waits for its connection until
    // the deadline. Throws as Reconnect does.
    void AwaitLibraryReconnect(Clock::time_point deadline);

    // Exchanges the status every cycle period until done() holds (true) or the
    // deadline passes (false). done() runs after each exchange; may be empty.
    // Throws SessionFailure when the link fails or the controller disarms unasked,
    // Interrupted on a quit request.
    bool RunUntil(Clock::time_point deadline, const std::function<bool()>& done);
    void RunFor(Clock::duration duration) { RunUntil(Clock::now() + duration, {}); }
    // Throws Interrupted when the user asked to quit or the output was lost; checked
    // before every command, so that nothing new starts unwatched.
    void StopIfAsked();
    // Long enough for the status to show what was just sent.
    void Settle();

    // The next armed-to-disarmed transition was asked for; it is not a failure.
    void ExpectDisarm(bool expected) { disarmExpected_ = expected; }
    // A move or homing left running: the end of the session waits for it until then.
    void KeepMotionUntil(Clock::time_point deadline);

    // Called for every committed status (a trace records from it), on the library's
    // event thread before the events that status brought are reported: the status that
    // shows the controller disarming itself is recorded before the failure is thrown.
    // What it throws the session's thread throws at its next wait.
    void OnExchange(std::function<void()> observer) { exchange_.OnStatus(std::move(observer)); }
    // When the status committed now was taken in.
    Clock::time_point LastExchangeAt() const { return exchange_.LastStatusAt(); }
    // The normal end of the session goes on exchanging until then (a trace of a set length).
    void KeepExchangingUntil(Clock::time_point deadline) { exchangeDeadline_ = std::max(exchangeDeadline_, deadline); }

    // Normal end: waits for motion left running, disarms if armed, disconnects.
    void Finish();
    // After a failure or a quit request: cancels motion, disarms, disconnects. Never throws.
    void Abort();

    bool Online() const;
    int CyclePeriodMs() const { return options_.cyclePeriodMs; }

    // The configuration as the library loaded it, read by trelkctl itself (config_check.h).
    void SetConfiguration(const ConfigCheck& check) { configuration_ = check; }
    const ConfigCheck& Configuration() const { return configuration_; }

    // Status reads; a failing query throws SessionFailure.
    bool Armed() const;
    double Position(int axis) const;
    std::int32_t SequenceId(int axis) const;
    bool InMotion(int axis) const;
    bool AnyInMotion() const;
    bool HomeFound(int axis) const;
    std::string Serial() const;

    // A sequence id that differs from the one the axis reports now, so that an old
    // motion cannot be taken for the new one.
    std::int32_t NextSequenceId(int axis);

private:
    bool QuitRequested();
    // Connection attempts until one comes up (true) or the deadline passes while offline (false).
    bool Connect(Clock::time_point deadline);
    // One connection attempt where --controller points (every network when it is not
    // given), taking the controller over with --take-over.
    std::int32_t ConnectOnce();
    // What the library's exchange thread brought since the last call: a link lost or
    // a disarm unasked throws SessionFailure.
    void Exchange();
    std::string SessionMismatch();
    // Waits, a bounded time, for the event of a disarm the status already shows.
    void AwaitDisarmEvent();
    void Disconnect();
    void StopMotionAndDisarm();

    SessionOptions options_;
    Output& output_;
    std::chrono::milliseconds cycle_;
    Clock::time_point motionDeadline_{};
    bool motionLeftRunning_ = false;
    bool disarmExpected_ = false;
    // What the events have said of the drives so far: armed since the last ARMED event.
    bool armedByEvents_ = false;
    bool quitRequested_ = false;
    bool takenOver_ = false;
    bool ignoreQuit_ = false;
    std::int32_t quitEvent_ = -1;
    std::int32_t nextSequenceId_ = 1;
    Clock::time_point exchangeDeadline_{};
    ConfigCheck configuration_;
    // The library's own exchange thread, from the connection on.
    LibraryExchange exchange_;
};

// Throws SessionFailure with the message when code is not RESULT_OK.
void Require(std::int32_t code, const std::string& message);

}  // namespace trelkctl
