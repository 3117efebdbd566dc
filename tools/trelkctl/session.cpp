#include "tools/trelkctl/session.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <thread>

#include "TRELKMotionControlAPI.h"
#include "platform/console.h"
#include "tools/trelkctl/discover.h"
#include "tools/trelkctl/link_report.h"
#include "tools/trelkctl/refusal_codes.h"

namespace trelkctl {

namespace {
// A stopping axis decelerates; this bounds the wait for it before the drives are disarmed anyway.
constexpr auto STOP_WAIT = std::chrono::seconds(5);
constexpr auto DISARM_WAIT = std::chrono::seconds(1);
// Between two connection attempts; each attempt itself searches about 100 ms per network.
constexpr auto CONNECT_RETRY_PAUSE = std::chrono::milliseconds(50);
// Bounds the wait for a link-down event the library has already queued.
constexpr auto LINK_EVENT_WAIT = std::chrono::seconds(2);
// How often a watch looks for the library's own connection, showing its attempts as they come.
constexpr auto RECONNECT_LOOK = std::chrono::milliseconds(100);
}  // namespace

void Require(std::int32_t code, const std::string& message) {
    if (code == RESULT_OK) return;
    // The library's typed record of this thread's failed call: the controller's own
    // code as a number, whatever words the notification put it in.
    TRELKContext* context = nullptr;
    TRELKError error{};
    error.size = sizeof error;
    if (code == RESULT_CONTROLLER_ERROR && zelxAPIDefaultContext(&context) == RESULT_OK &&
        zelxAPIGetLastError(context, &error) == RESULT_OK && error.result == code && error.hasControllerCode) {
        const std::string meaning = RefusalMeaning(error.controllerCode);
        if (!meaning.empty()) {
            throw SessionFailure(code,
                                 message + " (controller error " + std::to_string(error.controllerCode) + ": " + meaning + ")");
        }
    }
    throw SessionFailure(code, message);
}

namespace {
// The search turned down a controller whose firmware needs another FPGA.
bool IncompatibleControllerRefused(const std::vector<std::string>& notifications) {
    for (const std::string& text : notifications) {
        if (text.find("must have the compatible FPGA version") != std::string::npos) return true;
    }
    return false;
}

// The search passed over a controller that another program of this host holds: the
// notification's address and holder ("... with IP: 127.0.0.1 is held by another
// program of this host: trelkctl (pid 4711)"), or nothing.
std::optional<std::string> ControllerHeldOnHost(const std::vector<std::string>& notifications) {
    constexpr const char* HELD = " is held by another program of this host";
    for (const std::string& text : notifications) {
        const std::size_t held = text.find(HELD);
        const std::size_t address = text.find("IP: ");
        if (held == std::string::npos || address == std::string::npos || address > held) continue;
        std::string holder = text.substr(held + std::strlen(HELD));
        while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\r')) holder.pop_back();
        return "the controller at " + text.substr(address + 4, held - address - 4) +
               " is held by another program of this host" + (holder.size() > 2 ? ", " + holder.substr(2) : "") +
               "; --take-over connects all the same (it disarms the controller, downloads this configuration and "
               "ends that program's session)";
    }
    return std::nullopt;
}

// The download reports a lost acknowledgement as the await's own notification.
bool AcknowledgementsWereLost() {
    for (const std::string& text : UnreadNotifications()) {
        if (text.find("No response from controller") != std::string::npos) return true;
    }
    return false;
}
}  // namespace

Session::Session(const SessionOptions& options, Output& output)
    : options_(options), output_(output), cycle_(options.cyclePeriodMs) {}

bool Session::QuitRequested() {
    // The quit event is never drained: once the user asked to quit, the request stands.
    if (!quitRequested_) quitRequested_ = trelk::platform::WaitQuitEvent(quitEvent_, 0);
    return quitRequested_ && !ignoreQuit_;
}

void Session::StopIfAsked() {
    if (QuitRequested()) throw Interrupted(Interrupted::Cause::QuitRequest);
    // While the machine is being stopped, failed writes change nothing.
    if (ignoreQuit_) return;
    output_.Probe();
    if (output_.Lost()) throw Interrupted(Interrupted::Cause::OutputLost);
}

void Session::Open(const std::string& configPath) {
    // The console makes the library echo every notification on standard output as it
    // is posted, and turns Ctrl-C into the quit event instead of ending the process.
    if (output_.JsonOnly()) {
        // The library's console writes to standard output, which holds only JSON now:
        // trelkctl takes the control events itself and echoes the notifications to
        // standard error.
        trelk::platform::AttachConsole();
        quitEvent_ = trelk::platform::ConsoleQuitEvent();
        EchoNotifications(output_);
    } else {
        zelAPIOpenConsole();
        std::int32_t event = -1;
        zelAPIGetConsoleQuitEvent(&event);
        quitEvent_ = event;
    }
    zelAPIInitialize();
    DrainNotifications();
    Require(zelAPILoadXMLConfig(configPath.c_str()), "cannot use the configuration file '" + configPath + "'");
    DrainNotifications();

    const auto deadline =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(
                           std::chrono::duration<double>(options_.connectTimeoutSeconds));
    if (!Connect(deadline)) {
        std::string which =
            options_.serialFilter.empty() ? "no controller" : "no controller with serial " + options_.serialFilter;
        if (!options_.controllers.empty()) which += " at " + options_.controllers;
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", options_.connectTimeoutSeconds);
        throw SessionFailure(RESULT_OFFLINE, which + " answered within " + seconds + " s");
    }
    output_.Line("connected to controller " + Serial());
}

bool Session::LinkLost(const SessionFailure& failure) const {
    return (failure.code() == RESULT_OFFLINE || failure.code() == RESULT_SESSION_MISMATCH) && !Online();
}

void Session::Reconnect(Clock::time_point deadline) {
    // The download of the new connection disarms: nothing asked for before is pending.
    disarmExpected_ = false;
    takenOver_ = false;
    motionLeftRunning_ = false;
    if (!Connect(deadline)) throw SessionFailure(RESULT_OFFLINE, "the link to the controller did not come back");
    output_.Line("connected again to controller " + Serial() + " (configuration downloaded again, disarmed)");
}

void Session::LetLibraryReconnect() {
    exchange_.SetReconnect(true);
    if (exchange_.Running()) Require(exchange_.Start(cycle_), "cannot start the library's exchange thread");
}

void Session::AwaitLibraryReconnect(Clock::time_point deadline) {
    disarmExpected_ = false;
    takenOver_ = false;
    motionLeftRunning_ = false;
    while (!exchange_.UpSinceDown() || !Online()) {
        StopIfAsked();
        DrainNotifications();
        // The lost link's events are told already; the download's disarm is this host's own.
        while (exchange_.TakeEvent()) {
        }
        armedByEvents_ = false;
        if (Clock::now() >= deadline) throw SessionFailure(RESULT_OFFLINE, "the link to the controller did not come back");
        exchange_.WaitForStatus(std::min(deadline, Clock::now() + RECONNECT_LOOK));
    }
    DrainNotifications();
    output_.Line("connected again to controller " + Serial() + " (configuration downloaded again, disarmed)");
}

bool Session::Connect(Clock::time_point deadline) {
    for (;;) {
        StopIfAsked();
        const std::int32_t result = ConnectOnce();
        DrainNotifications();
        if (result == RESULT_OK) {
            Require(exchange_.Start(cycle_), "cannot start the library's exchange thread");
            try {
                Settle();
                takenOver_ = false;  // a mismatch while the session came up was none of this one's
                return true;
            } catch (const SessionFailure& failure) {
                // Nothing answered for the session (its opening datagram is not acknowledged and
                // may be lost): a connection that never came up is tried again like a search.
                Disconnect();
                if (Clock::now() >= deadline) throw;
                // A mismatch this early is the controller answering without the new session:
                // a host that lost its own to this one may have closed it on its way out.
                const std::string why = failure.code() == RESULT_SESSION_MISMATCH
                                            ? "the controller answered without it"
                                            : std::string(failure.what());
                output_.Line("the session did not come up (" + why + "); connecting again");
                continue;
            }
        }
        if (result == RESULT_CONFIG_ERROR) {
            if (AcknowledgementsWereLost()) {
                throw SessionFailure(result,
                                     "connected, but the controller's acknowledgements of the configuration "
                                     "download were lost: the link is the cause, not the configuration file");
            }
            throw SessionFailure(result, "connected, but the configuration could not be downloaded");
        }
        if (result == RESULT_INVALID_ARGUMENT) {
            // The library names the entry of --controller it could not use.
            const std::vector<std::string> posted = UnreadNotifications();
            throw SessionFailure(result, "cannot connect" + (posted.empty() ? std::string() : ": " + posted.front()));
        }
        if (result != RESULT_OFFLINE) throw SessionFailure(result, "cannot connect");
        // Searching again finds the same controller and refuses it again: stop at the first refusal.
        const std::vector<std::string> notifications = UnreadNotifications();
        if (const std::optional<std::string> held = ControllerHeldOnHost(notifications)) {
            throw SessionFailure(result, *held);
        }
        if (IncompatibleControllerRefused(notifications)) {
            const std::string why = ExplainIncompatibleController(output_, options_);
            throw SessionFailure(result, why.empty() ? "the only controller that answered is incompatible with "
                                                       "this library (its firmware needs another FPGA)"
                                                     : why);
        }
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(CONNECT_RETRY_PAUSE);
    }
}

std::int32_t Session::ConnectOnce() {
    TRELKContext* context = nullptr;
    Require(zelxAPIDefaultContext(&context), "cannot reach the library's default context");
    return zelxAPIConnectTo(context, options_.controllers.c_str(), options_.serialFilter.c_str(),
                            options_.cyclePeriodMs, options_.linkTimeoutMs,
                            options_.takeOver ? TRELK_CONNECT_TAKE_OVER : 0u);
}

void Session::Exchange() {
    DrainNotifications();
    exchange_.RethrowObserverFailure();
    while (const std::optional<LinkEvent> event = exchange_.TakeEvent()) {
        if (event->kind == TRELK_EVENT_ARMED) {
            armedByEvents_ = true;
            continue;
        }
        if (event->kind == TRELK_EVENT_DISARMED) {
            armedByEvents_ = false;
            if (event->cause == TRELK_CAUSE_HOST || disarmExpected_) {
                disarmExpected_ = false;
                continue;
            }
            throw SessionFailure(RESULT_CONTROLLER_ERROR, "the controller disarmed by itself: " + DisarmReason(*event));
        }
        switch (event->cause) {
            case TRELK_CAUSE_LINK_TIMEOUT:
                throw SessionFailure(RESULT_OFFLINE, "the link to the controller was lost");
            case TRELK_CAUSE_FIRMWARE_REFUSED:
                throw SessionFailure(RESULT_CONTROLLER_ERROR,
                                     "the controller refused this host's firmware version; link closed");
            case TRELK_CAUSE_SESSION_MISMATCH:
                throw SessionFailure(RESULT_SESSION_MISMATCH, SessionMismatch());
            default:
                break;  // this host's own disconnect
        }
    }
}

std::string Session::SessionMismatch() {
    // The reply's session is not handed out; what tells the two causes apart is the
    // silence before it. Another host's session shows in the very next reply, while a
    // controller whose power was cut answers nothing until it is back, without a session.
    const auto silenceFloor = std::max<std::chrono::milliseconds>(std::chrono::milliseconds(75),
                                                                  cycle_ * 3 / 2 + std::chrono::milliseconds(60));
    TRELKLinkStatistics statistics;
    const bool measured = ReadLinkStatistics(statistics) == RESULT_OK && statistics.newestReplyAgeMilliseconds != 0xFFFFFFFFu;
    const auto silence = std::chrono::milliseconds(measured ? statistics.newestReplyAgeMilliseconds : 0);
    takenOver_ = silence < silenceFloor;
    if (takenOver_) {
        return "another host opened a session with the controller (connecting takes a controller over: it "
               "disarms it and downloads its configuration); link closed";
    }
    char text[200];
    std::snprintf(text, sizeof text,
                  "the controller answered without this session after %.2f s of silence, as after its power was "
                  "cycled; link closed",
                  std::chrono::duration<double>(silence).count());
    return text;
}

bool Session::RunUntil(Clock::time_point deadline, const std::function<bool()>& done) {
    for (;;) {
        StopIfAsked();
        // The library's thread exchanges; this waits for what it brings, a cycle at the most.
        exchange_.WaitForStatus(std::min(Clock::now() + cycle_, deadline));
        Exchange();
        bool finished = false;
        try {
            finished = done && done();
        } catch (const SessionFailure& failure) {
            if (!LinkLost(failure)) throw;
            // A status read found the link gone before its event reached this thread: the
            // library queued the event first, so it is on its way and says why.
            exchange_.WaitForEvent(Clock::now() + LINK_EVENT_WAIT);
            Exchange();
            throw;
        }
        if (finished) {
            AwaitDisarmEvent();
            return true;
        }
        if (Clock::now() >= deadline) return false;
    }
}

void Session::AwaitDisarmEvent() {
    // A motion that the controller's own disarm cut short reads done too, and the status
    // that shows it can be read before its event reaches this thread: the event says why
    // (and ends the session), so it is waited for rather than the motion taken as done.
    const Clock::time_point until = Clock::now() + LINK_EVENT_WAIT;
    std::uint8_t armed = 1;
    while (armedByEvents_ && zelStatusIsArmed(&armed) == RESULT_OK && armed == 0 && Clock::now() < until) {
        exchange_.WaitForEvent(until);
        Exchange();
    }
}

void Session::Settle() {
    // A reply to a request sent after the command needs one cycle to be asked for and
    // one to be taken in; a third covers a controller that answers late.
    RunFor(3 * cycle_ + std::chrono::milliseconds(20));
}

void Session::KeepMotionUntil(Clock::time_point deadline) {
    motionDeadline_ = motionLeftRunning_ ? std::max(motionDeadline_, deadline) : deadline;
    motionLeftRunning_ = true;
}

bool Session::Online() const {
    std::uint8_t online = 0;
    zelStatusIsOnline(&online);
    return online != 0;
}

bool Session::Armed() const {
    std::uint8_t armed = 0;
    Require(zelStatusIsArmed(&armed), "cannot read the arm state");
    return armed != 0;
}

double Session::Position(int axis) const {
    double position = 0.0;
    Require(zelStatusGetAxisPosition(static_cast<std::uint32_t>(axis), &position),
            std::string("cannot read the position of axis ") + AxisLetter(axis));
    return position;
}

std::int32_t Session::SequenceId(int axis) const {
    std::int32_t id = 0;
    Require(zelStatusGetMotionSequenceID(static_cast<std::uint32_t>(axis), &id),
            std::string("cannot read the motion sequence id of axis ") + AxisLetter(axis));
    return id;
}

bool Session::InMotion(int axis) const {
    // Done for the id the axis reports itself means exactly: its motion bit is clear.
    std::uint8_t done = 0;
    Require(zelStatusIsMotionDone(axis, SequenceId(axis), &done),
            std::string("cannot read the motion state of axis ") + AxisLetter(axis));
    return done == 0;
}

bool Session::AnyInMotion() const {
    std::uint8_t done = 0;
    Require(zelStatusIsMotionDone(ALL_AXES, 0, &done), "cannot read the motion state");
    return done == 0;
}

bool Session::HomeFound(int axis) const {
    std::uint8_t found = 0;
    Require(zelStatusIsHomeFound(static_cast<std::uint32_t>(axis), &found),
            std::string("cannot read home found of axis ") + AxisLetter(axis));
    return found != 0;
}

std::string Session::Serial() const {
    char serial[16] = {};
    Require(zelStatusGetSerial(serial), "cannot read the serial number");
    return serial;
}

std::int32_t Session::NextSequenceId(int axis) {
    const std::int32_t reported = SequenceId(axis);
    std::int32_t id = nextSequenceId_++;
    if (id == reported) id = nextSequenceId_++;
    return id;
}

void Session::Finish() {
    if (!Online()) return;
    if (motionLeftRunning_ && AnyInMotion()) {
        output_.Line("waiting for the motion still in progress");
        if (!RunUntil(motionDeadline_, [this] { return !AnyInMotion(); })) {
            throw SessionFailure(RESULT_NO_RESPONSE, "the motion left running did not finish in time");
        }
    }
    if (Clock::now() < exchangeDeadline_) RunUntil(exchangeDeadline_, {});
    if (Armed()) {
        output_.Line("disarming at the end of the session");
        Require(zelCmdDisarm(), "cannot disarm");
        ExpectDisarm(true);
        if (!RunUntil(Clock::now() + DISARM_WAIT, [this] { return !Armed(); })) {
            throw SessionFailure(RESULT_NO_RESPONSE, "the status does not show the controller disarmed");
        }
    }
    Disconnect();
}

void Session::StopMotionAndDisarm() {
    auto tolerant = [this](Clock::duration limit, const std::function<bool()>& done) {
        try {
            RunUntil(Clock::now() + limit, done);
        } catch (const SessionFailure&) {
            // The link or the arm state is gone: nothing more to wait for.
        }
    };
    bool armed = false;
    try {
        armed = Armed();
    } catch (const SessionFailure&) {
        return;
    }
    if (armed) {
        // A move acknowledged just before the stop may not show in the committed status
        // yet: let the status catch up, so that it is braked rather than cut off by the disarm.
        tolerant(3 * cycle_ + std::chrono::milliseconds(20), {});
        bool cancelled = false;
        for (int axis = 0; axis < AXIS_COUNT; ++axis) {
            try {
                if (!InMotion(axis)) continue;
            } catch (const SessionFailure&) {
                continue;
            }
            output_.Line(std::string("cancelling the motion of axis ") + AxisLetter(axis));
            cancelled = zelCmdCancelMove(static_cast<std::uint32_t>(axis), 0) == RESULT_OK || cancelled;
        }
        // Let the axes decelerate under control before the drives go off.
        if (cancelled) tolerant(STOP_WAIT, [this] { return !Online() || !AnyInMotion(); });
    }
    if (!Online()) return;
    output_.Line("disarming");
    // Sent whatever the last status said: the controller may have armed since.
    if (zelCmdDisarm() == RESULT_OK) {
        ExpectDisarm(true);
        tolerant(DISARM_WAIT, [this] { return !Online() || !Armed(); });
    }
}

void Session::Abort() {
    ignoreQuit_ = true;
    try {
        if (Online()) StopMotionAndDisarm();
    } catch (const std::exception&) {
        // Best effort: the disconnection below still runs.
    }
    Disconnect();
}

void Session::Disconnect() {
    exchange_.Stop();
    if (!Online()) return;
    zelAPIDisconnect();
    DrainNotifications();
}

}  // namespace trelkctl
