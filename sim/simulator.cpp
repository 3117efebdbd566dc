// The serve loop: one receiving thread per socket and one thread that carries
// out whatever the latency or the disturbance layer put off until later. All
// state sits behind one mutex, so the test thread and the simulator's threads
// see each datagram carried out completely or not at all.
#include "sim/simulator.h"

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <variant>

#include "sim/controller_model.h"
#include "sim/disturbance.h"
#include "sim/endpoints.h"
#include "sim/fault_rehearsal.h"
#include "sim/script.h"
#include "sim/timed_queue.h"
#include "sim/wire.h"

namespace trelk::sim {

// Reads the code without looking at the magic or the length, so ReceivedWithCode and WaitForCode
// also match malformed datagrams that carry the code.
std::uint32_t Datagram::code() const { return wire::LoadU32(bytes, protocol::CODE_OFFSET); }

namespace {
// How long a receiving thread waits before it looks whether it should stop.
constexpr long RECEIVE_WAIT_MICROSECONDS = 5000;
// A datagram held back for reordering goes on by itself after this long.
constexpr std::chrono::milliseconds REORDER_HOLD{20};
// More than the largest UDP payload over IPv4 (65507 bytes), so ReceiveLoop gets a datagram whole.
constexpr std::size_t RECEIVE_CAPACITY = 65536;

// 0 stands for text that does not parse. The constructor cannot report it, so Start checks for 0
// and returns false.
std::uint32_t ParsedAddress(const std::string& text) {
    std::uint32_t address = 0;
    return platform::ParseIPv4(text.c_str(), address) ? address : 0;
}

// The magic asked for depends on the port the datagram came in on: a command packet sent to the
// discovery port is not proper. Code and total length are not looked at here; for a datagram that
// is carried out, the model has the last word on `understood`.
bool ProperHeader(const Datagram& datagram) {
    const std::uint32_t magic = wire::LoadU32(datagram.bytes, protocol::MAGIC_OFFSET);
    if (datagram.bytes.size() < protocol::HEADER_SIZE) return false;
    return magic == (datagram.localPort == protocol::DISCOVERY_PORT ? protocol::DISCOVERY_MAGIC : protocol::PACKET_MAGIC);
}
}  // namespace

// A datagram runs Arrive, Deliver, Emit, Send; each step may instead park it in `later` or in a
// held slot, from where LaterLoop takes it on. These four, and Schedule, Execute and ApplyFaults,
// expect the caller to hold `mutex`. WithModel and the two loops take it themselves, so they must
// not be called with it held: the mutex is not recursive.
struct Simulator::Impl {
    struct Outgoing {
        Bytes bytes;
        std::uint32_t address = 0;
        std::uint16_t port = 0;
    };
    using Work = std::variant<Datagram, Outgoing>;
    // Something held back so that the next one overtakes it. It leaves behind the next one
    // through, or at `deadline` if none comes.
    template <typename T>
    struct Held {
        T item;
        Clock::time_point deadline;
    };

    // The parameter has been moved from once the first initializer has run, hence `this->options`
    // in the others. Members are initialized in the order they are declared, so `options` and
    // `address` must stay declared ahead of `model` and `disturbance`, which are built from them.
    explicit Impl(Options options)
        : options(std::move(options)),
          address(ParsedAddress(this->options.address)),
          model(this->options.identity, address,
                LinkWatchdog(this->options.watchdogFloor, this->options.watchdogCap), this->options.softLimitRefusal,
                this->options.servoPlant),
          disturbance(this->options.seed, {this->options.dropPercent, this->options.duplicatePercent,
                                           this->options.reorderPercent, this->options.jitter}),
          latency(this->options.latency) {}

    // Inbound: a datagram has arrived on one of the sockets.
    void Arrive(Datagram datagram) {
        const Clock::time_point now = Clock::now();
        datagram.time = now;
        // One verdict covers both copies of a duplicated datagram. With reorder and duplicate
        // together and the slot free, the first copy is held and the second goes on; when that one
        // is delivered, the first follows it.
        const Disturbance::Verdict verdict = disturbance.Next(Disturbance::Direction::Inbound);
        if (verdict.drop) return;
        const int copies = verdict.duplicate ? 2 : 1;
        for (int copy = 0; copy < copies; ++copy) {
            // There is one slot. While it is taken, a further datagram picked for reordering goes
            // on normally and so becomes the one that overtakes. With a delay of 3 ms the held one
            // waits at most until 23 ms after its arrival.
            if (verdict.reorder && !heldInbound) {
                heldInbound = Held<Datagram>{datagram, now + verdict.delay + REORDER_HOLD};
                // LaterLoop may be asleep until a later time, or without any; it has to work out
                // its next deadline again.
                wake.notify_all();
            } else if (verdict.delay.count() > 0) {
                Schedule(now + verdict.delay, datagram);
            } else {
                Deliver(datagram, now);
            }
        }
    }

    // The controller receives one datagram and carries it out.
    void Deliver(Datagram datagram, Clock::time_point now) {
        // Comes before everything else, so that a power cut already due resets the model before
        // this datagram can act on it.
        ApplyFaults(now);
        // Leaves before the script and the record: a datagram lost to an outage uses up no
        // scripted occurrence and wakes no WaitForCode.
        if (faults.Silent(now)) return;
        // Replaces the arrival time set by Arrive: after a delay the record shows when the
        // controller saw the datagram.
        datagram.time = now;
        const bool proper = ProperHeader(datagram);
        const std::uint32_t code = datagram.code();
        const Script::Verdict verdict = script.Decide(code, proper);
        ControllerModel::Outcome outcome;
        switch (verdict.action) {
        case Script::Action::Refuse:
            // A datagram without a proper header gets no refusal; it is recorded as not understood
            // and stays unanswered.
            outcome = proper ? ControllerModel::Outcome{true, EncodeRefusal(code, verdict.errorCode)}
                             : ControllerModel::Outcome{false, std::nullopt};
            break;
        case Script::Action::Ignore:
        case Script::Action::ReleaseHeldAnswer:
            outcome.understood = proper;
            break;
        case Script::Action::CarryOut:
        case Script::Action::HoldAnswer:
            outcome = model.Handle(datagram.bytes, datagram.localPort, now);
            // Planned faults count from here. After a request that closes the session the id is 0,
            // and nothing is reported.
            if (code == protocol::code::SESSION && model.SessionId() != 0) faults.SessionOpened(now);
            // The one-shot injections are spent only on an answer the model really made to a
            // status request on the command port. They are applied ahead of the observer, which
            // thus sees the altered bytes.
            if (outcome.answer && datagram.localPort == protocol::COMMAND_PORT && code == protocol::code::STATUS)
                script.ApplyToStatusReply(*outcome.answer);
            break;
        }
        datagram.understood = outcome.understood;
        // Copied out now because `datagram` is moved into the record before the answer is built.
        const std::uint32_t replyAddress = datagram.sourceAddress;
        const std::uint16_t replyPort = datagram.sourcePort;
        // Runs with the mutex held, which is why a call back into the Simulator would block for
        // good. The answer is passed by pointer and is moved away further down, so the pointer is
        // good only during the call.
        if (observer) observer(datagram, outcome.answer ? &*outcome.answer : nullptr);
        // The trimming below waits for twice the limit so that the vector is not shifted for each
        // datagram. With a recordLimit of 100, the 201st entry erases the oldest 101 and leaves
        // 100.
        received.push_back(std::move(datagram));
        // A long-running simulator forgets its oldest datagrams, half a limit at a time.
        if (options.recordLimit > 0 && received.size() > 2 * options.recordLimit)
            received.erase(received.begin(), received.begin() + static_cast<std::ptrdiff_t>(received.size() - options.recordLimit));
        receivedChanged.notify_all();
        if (outcome.answer) {
            Outgoing answer{std::move(*outcome.answer), replyAddress, replyPort};
            if (verdict.action == Script::Action::HoldAnswer) {
                // Keeps the address of the datagram it answers, so a later release goes there and
                // not to the sender of the releasing datagram. A second answer kept for the same
                // code replaces the first.
                heldAnswers[code] = std::move(answer);
            } else {
                // The copy is queued before `answer` is moved into Emit. It goes through Execute
                // to Send and so gets no disturbance verdict: it leaves even when Emit drops the
                // answer itself. With a latency of 2 ms and `repeatAfter` of 10 ms it is due 12 ms
                // after the datagram.
                if (repeatAfter.count() > 0 && (repeatCode == 0 || repeatCode == code))
                    Schedule(now + latency + repeatAfter, answer);
                Emit(std::move(answer), now);
            }
        }
        if (verdict.action == Script::Action::ReleaseHeldAnswer) {
            // Nothing is found if the datagram whose answer was to be kept produced none.
            // Otherwise the latency counts from the releasing datagram, not from the one answered.
            if (const auto held = heldAnswers.find(code); held != heldAnswers.end()) {
                Emit(std::move(held->second), now);
                heldAnswers.erase(held);
            }
        }
        // A held-back datagram follows the one that overtook it.
        if (heldInbound) {
            // The slot must be empty before the nested Deliver, which would otherwise find it
            // filled and call itself without end. Only Arrive fills it, so the nesting goes one
            // level deep.
            Datagram held = std::move(heldInbound->item);
            heldInbound.reset();
            Deliver(std::move(held), now);
        }
    }

    // Outbound: an answer is due `latency` after the datagram it answers.
    void Emit(Outgoing answer, Clock::time_point now) {
        // Drawn separately from the inbound verdict, so a request that got through can still lose
        // its answer.
        const Disturbance::Verdict verdict = disturbance.Next(Disturbance::Direction::Outbound);
        if (verdict.drop) return;
        const Clock::time_point due = now + latency + verdict.delay;
        const int copies = verdict.duplicate ? 2 : 1;
        for (int copy = 0; copy < copies; ++copy) {
            // Works like the inbound slot, but the hold is added to the due time: latency 5 ms and
            // delay 1 ms give a deadline of 26 ms.
            if (verdict.reorder && !heldOutbound) {
                heldOutbound = Held<Outgoing>{answer, due + REORDER_HOLD};
                wake.notify_all();
            } else if (due > now) {
                // With neither latency nor delay the answer leaves at once, within the Deliver
                // that made it; otherwise LaterLoop sends it.
                Schedule(due, answer);
            } else {
                Send(answer);
            }
        }
    }

    // The last step for every answer. It reads the clock anew and asks the faults again, so an
    // answer queued before an outage is lost if it falls due during it. A held answer follows
    // whichever one leaves next, repeats included; as in Deliver, its slot is emptied before the
    // nested call.
    void Send(const Outgoing& answer) {
        const Clock::time_point now = Clock::now();
        ApplyFaults(now);
        if (faults.Silent(now)) return;
        platform::SendTo(endpoints.Answering(), answer.address, answer.port, answer.bytes.data(), answer.bytes.size());
        if (heldOutbound) {
            Outgoing held = std::move(heldOutbound->item);
            heldOutbound.reset();
            Send(held);
        }
    }

    // The new entry may be due before the time LaterLoop is sleeping towards, so it is woken to
    // look again.
    void Schedule(Clock::time_point due, Work work) {
        later.Push(due, std::move(work));
        wake.notify_all();
    }

    // Queued work has its disturbance verdict behind it. It therefore enters at Deliver or Send,
    // not at Arrive or Emit, which would draw a second verdict and add the delay again.
    void Execute(Work& work, Clock::time_point now) {
        if (auto* datagram = std::get_if<Datagram>(&work)) {
            Deliver(std::move(*datagram), now);
        } else {
            Send(std::get<Outgoing>(work));
        }
    }

    // Starts the planned faults that are due; a power cut resets the controller.
    void ApplyFaults(Clock::time_point now) {
        // No timer drives this. A planned fault takes effect when the next Deliver, Send,
        // WithModel or Faults comes by, so code that adds another way to the model must call it
        // first.
        if (faults.StartDue(now)) model.PowerCycle();
    }

    // Runs `action` on the model brought up to the present.
    template <typename Action>
    auto WithModel(Action action) {
        // The lock covers the action and its result, which is returned by value, so callers get a
        // copy that the simulator's threads no longer touch. Due faults come before the advance,
        // so that a power cut resets the model before it is moved on.
        std::lock_guard lock(mutex);
        ApplyFaults(Clock::now());
        model.AdvanceTo(Clock::now());
        return action(model);
    }

    // Waits and receives without the mutex and takes it only for Arrive. The two discovery sockets
    // both pass the discovery port, so their datagrams are treated alike.
    void ReceiveLoop(platform::SocketHandle socket, std::uint16_t localPort) {
        std::vector<std::uint8_t> buffer(RECEIVE_CAPACITY);
        while (running.load()) {
            // A wait that ends without data returns to the `running` check, which lets Stop join
            // this thread within about 5 ms of idling.
            if (platform::WaitReadable(socket, RECEIVE_WAIT_MICROSECONDS) != platform::Readiness::Ready) continue;
            Datagram datagram;
            const long length =
                platform::ReceiveFrom(socket, buffer.data(), buffer.size(), &datagram.sourceAddress, &datagram.sourcePort);
            // Only a failed receive is skipped. An empty datagram is legal in UDP and goes on with
            // length 0.
            if (length < 0) continue;
            datagram.bytes.assign(buffer.begin(), buffer.begin() + length);
            datagram.localPort = localPort;
            std::lock_guard lock(mutex);
            Arrive(std::move(datagram));
        }
    }

    // Holds the mutex except while it waits. `running` is changed under the same mutex, so a Stop
    // cannot slip in unnoticed between the check and the wait.
    void LaterLoop() {
        std::unique_lock lock(mutex);
        while (running.load()) {
            // Sleeps until the earliest of three times: with queued work due in 12 ms and an
            // inbound hold ending in 8 ms, it wakes after 8. A spurious wake does no harm: nothing
            // is due and the times are worked out again.
            std::optional<Clock::time_point> next = later.NextDue();
            if (heldInbound && (!next || heldInbound->deadline < *next)) next = heldInbound->deadline;
            if (heldOutbound && (!next || heldOutbound->deadline < *next)) next = heldOutbound->deadline;
            if (next) {
                wake.wait_until(lock, *next);
            } else {
                wake.wait(lock);
            }
            const Clock::time_point now = Clock::now();
            while (auto work = later.PopDue(now)) Execute(*work, now);
            // Checked after the queue has been worked off, because a Deliver in there may already
            // have released this datagram. The slot is emptied before Deliver, which would
            // otherwise deliver it a second time.
            if (heldInbound && heldInbound->deadline <= now) {
                Datagram held = std::move(heldInbound->item);
                heldInbound.reset();
                Deliver(std::move(held), now);
            }
            if (heldOutbound && heldOutbound->deadline <= now) {
                Outgoing held = std::move(heldOutbound->item);
                heldOutbound.reset();
                Send(held);
            }
        }
    }

    Options options;
    std::uint32_t address;
    mutable std::mutex mutex;
    mutable std::condition_variable receivedChanged;
    // Wakes LaterLoop, while `receivedChanged` wakes the callers of WaitForCode.
    std::condition_variable wake;
    ControllerModel model;
    FaultRehearsal faults;
    Script script;
    Disturbance disturbance;
    std::chrono::microseconds latency;
    Endpoints endpoints;
    std::vector<Datagram> received;
    TimedQueue<Work> later;
    std::optional<Held<Datagram>> heldInbound;
    std::optional<Held<Outgoing>> heldOutbound;
    std::map<std::uint32_t, Outgoing> heldAnswers;  // by code: answers kept back by the script
    std::uint32_t repeatCode = 0;                   // answers to this code (0: all) go twice
    std::chrono::milliseconds repeatAfter{0};       // the copy's delay behind the answer; 0: none
    // Atomic because ReceiveLoop reads it without the mutex.
    std::atomic<bool> running{false};
    std::vector<std::thread> threads;
    Simulator::Observer observer;
};

Simulator::Simulator(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// The threads refer to the Impl, so they must be joined before it is destroyed; destroying a
// joinable std::thread would also end the program.
Simulator::~Simulator() { Stop(); }

// Calling it on a running simulator changes nothing and returns true. After a failure no thread
// has been started and it can be called again.
bool Simulator::Start() {
    std::lock_guard lock(impl_->mutex);
    if (impl_->running.load()) return true;
    const bool listen = impl_->options.listenForDiscovery;
    if (impl_->address == 0 || !impl_->endpoints.Open(impl_->address, listen)) return false;
    // Must be set before the threads start: their loops test it first and would return at once.
    impl_->running.store(true);
    Impl& impl = *impl_;
    impl.threads.emplace_back([&impl] { impl.ReceiveLoop(impl.endpoints.Command(), protocol::COMMAND_PORT); });
    impl.threads.emplace_back(
        [&impl] { impl.ReceiveLoop(impl.endpoints.DirectDiscovery(), protocol::DISCOVERY_PORT); });
    if (listen)
        impl.threads.emplace_back([&impl] { impl.ReceiveLoop(impl.endpoints.Discovery(), protocol::DISCOVERY_PORT); });
    impl.threads.emplace_back([&impl] { impl.LaterLoop(); });
    return true;
}

void Simulator::Stop() {
    {
        // The block ends the lock before the joins. The threads need the mutex to finish their
        // current pass, so joining with it held would deadlock.
        std::lock_guard lock(impl_->mutex);
        if (!impl_->running.load()) return;
        impl_->running.store(false);
        impl_->wake.notify_all();
    }
    for (std::thread& thread : impl_->threads) thread.join();
    impl_->threads.clear();
    std::lock_guard lock(impl_->mutex);
    // The sockets are closed only now that no receiving thread can be using them. Pending work is
    // dropped so that a later Start does not send old answers; the record, the model and the
    // script are kept.
    impl_->endpoints.Close();
    impl_->later.Clear();
    impl_->heldInbound.reset();
    impl_->heldOutbound.reset();
}

std::vector<Datagram> Simulator::Received() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->received;
}

std::vector<Datagram> Simulator::ReceivedWithCode(std::uint32_t code) const {
    std::lock_guard lock(impl_->mutex);
    std::vector<Datagram> matching;
    for (const Datagram& datagram : impl_->received)
        if (datagram.code() == code) matching.push_back(datagram);
    return matching;
}

void Simulator::ClearReceived() {
    std::lock_guard lock(impl_->mutex);
    impl_->received.clear();
}

// Counts what the record holds, so datagrams from before the call count as well, and those removed
// by ClearReceived or the record limit do not. A `count` of 0 is met at once. The lock is released
// while waiting, or nothing could arrive.
bool Simulator::WaitForCode(std::uint32_t code, std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->receivedChanged.wait_for(lock, timeout, [&] {
        std::size_t seen = 0;
        for (const Datagram& datagram : impl_->received) seen += datagram.code() == code ? 1 : 0;
        return seen >= count;
    });
}

// The scripting calls take just the lock: they do not touch the model, so it need not be brought
// up to the present.
void Simulator::RefuseNth(std::uint32_t code, int occurrence, std::uint32_t errorCode) {
    std::lock_guard lock(impl_->mutex);
    impl_->script.RefuseNth(code, occurrence, errorCode);
}

void Simulator::DropNth(std::uint32_t code, int occurrence) {
    std::lock_guard lock(impl_->mutex);
    impl_->script.DropNth(code, occurrence);
}

void Simulator::StopAnsweringAfter(std::size_t datagrams) {
    std::lock_guard lock(impl_->mutex);
    impl_->script.StopAnsweringAfter(datagrams);
}

void Simulator::AnswerLateNth(std::uint32_t code, int occurrence) {
    std::lock_guard lock(impl_->mutex);
    impl_->script.AnswerLateNth(code, occurrence);
}

// There is one setting, so a second call replaces the first. ClearScript leaves it in place.
void Simulator::RepeatAnswers(std::uint32_t code, std::chrono::milliseconds after) {
    std::lock_guard lock(impl_->mutex);
    impl_->repeatCode = code;
    impl_->repeatAfter = after;
}

void Simulator::ClearScript() {
    std::lock_guard lock(impl_->mutex);
    impl_->script.Clear();
    // With the script cleared, no datagram would come to release these.
    impl_->heldAnswers.clear();
}

// Answers already queued keep their due time, so after a cut from 50 ms to 0 a new answer can
// overtake an older one.
void Simulator::SetLatency(std::chrono::microseconds latency) {
    std::lock_guard lock(impl_->mutex);
    impl_->latency = latency;
}

bool Simulator::AnswerFrom(std::string otherLocalAddress) {
    std::lock_guard lock(impl_->mutex);
    // Send asks for the socket when an answer leaves, so answers already queued are affected too.
    return impl_->endpoints.AnswerFrom(otherLocalAddress);
}

// Setters and readers of the controller's state: each runs the motion model up
// to the present first, so that it acts on the state a status reply would show.
void Simulator::SetArmed(bool armed) {
    impl_->WithModel([&](ControllerModel& model) { model.SetArmed(armed); });
}
void Simulator::ControllerDisarm(std::uint32_t statusFlagsToSet, std::uint32_t faultFlagsToSet) {
    impl_->WithModel([&](ControllerModel& model) { model.ControllerDisarm(statusFlagsToSet, faultFlagsToSet); });
}
void Simulator::SetStatusFlags(std::uint32_t set, std::uint32_t clear) {
    impl_->WithModel([&](ControllerModel& model) { model.SetStatusFlags(set, clear); });
}
void Simulator::SetFaultFlags(std::uint32_t set, std::uint32_t clear) {
    impl_->WithModel([&](ControllerModel& model) { model.SetFaultFlags(set, clear); });
}
void Simulator::SetDigitalInputs(std::uint32_t low, std::uint32_t high) {
    impl_->WithModel([&](ControllerModel& model) { model.SetDigitalInputs(low, high); });
}
void Simulator::SetDigitalInput(int input, bool on) {
    impl_->WithModel([&](ControllerModel& model) { model.SetDigitalInput(input, on); });
}
void Simulator::SetBufferLevels(std::int32_t vectorLevel, std::int32_t bufferSize) {
    impl_->WithModel([&](ControllerModel& model) { model.SetBufferLevels(vectorLevel, bufferSize); });
}
void Simulator::SetPosition(int axis, std::int32_t counts) {
    impl_->WithModel([&](ControllerModel& model) { model.SetPosition(axis, counts); });
}
void Simulator::SetFollowError(int axis, std::int32_t counts) {
    impl_->WithModel([&](ControllerModel& model) { model.SetFollowError(axis, counts); });
}
void Simulator::SetHomeSwitch(int axis, bool active) {
    impl_->WithModel([&](ControllerModel& model) { model.SetHomeSwitch(axis, active); });
}
void Simulator::SetHomeSwitchPosition(int axis, std::int32_t counts, std::int32_t halfWidth) {
    impl_->WithModel([&](ControllerModel& model) { model.SetHomeSwitchPosition(axis, counts, halfWidth); });
}
void Simulator::SetHomeSwitchAfterTravel(int axis, std::int32_t counts) {
    impl_->WithModel([&](ControllerModel& model) { model.SetHomeSwitchAfterTravel(axis, counts); });
}
void Simulator::SetLimitSwitch(int axis, bool low, bool active) {
    impl_->WithModel([&](ControllerModel& model) { model.SetLimitSwitch(axis, low, active); });
}
void Simulator::SetEStop(bool active) {
    impl_->WithModel([&](ControllerModel& model) { model.SetEStop(active); });
}
void Simulator::SetEncoderCount(int channel, std::int32_t count) {
    impl_->WithModel([&](ControllerModel& model) { model.SetEncoderCount(channel, count); });
}

// These three wait in the script until Deliver makes its next status answer.
void Simulator::NextStatusReplyFirmwareRefused() {
    std::lock_guard lock(impl_->mutex);
    impl_->script.NextStatusReplyFirmwareRefused();
}
void Simulator::NextStatusReplySessionId(std::uint32_t id) {
    std::lock_guard lock(impl_->mutex);
    impl_->script.NextStatusReplySessionId(id);
}
void Simulator::NextStatusReplyLength(std::size_t length) {
    std::lock_guard lock(impl_->mutex);
    impl_->script.NextStatusReplyLength(length);
}

// Reading is not passive: WithModel advances the motion and may start a due power cut. It can be
// called from a const method because a const unique_ptr still gives access to a non-const Impl.
std::uint32_t Simulator::SessionId() const {
    return impl_->WithModel([](ControllerModel& model) { return model.SessionId(); });
}
std::uint32_t Simulator::CyclePeriod() const {
    return impl_->WithModel([](ControllerModel& model) { return model.CyclePeriod(); });
}
std::chrono::milliseconds Simulator::WatchdogInterval() const {
    return impl_->WithModel([](ControllerModel& model) { return model.WatchdogInterval(); });
}
bool Simulator::Armed() const {
    return impl_->WithModel([](ControllerModel& model) { return model.Armed(); });
}
std::uint16_t Simulator::ArmParameter() const {
    return impl_->WithModel([](ControllerModel& model) { return model.ArmParameter(); });
}
std::uint32_t Simulator::OutputsApplied() const {
    return impl_->WithModel([](ControllerModel& model) { return model.OutputsApplied(); });
}
float Simulator::DacVolts() const {
    return impl_->WithModel([](ControllerModel& model) { return model.DacVolts(); });
}
std::vector<std::uint8_t> Simulator::AxisConfigRecord(int axis) const {
    return impl_->WithModel([&](ControllerModel& model) { return model.AxisConfigRecord(axis); });
}
std::vector<std::uint8_t> Simulator::PidConfigRecord(int axis) const {
    return impl_->WithModel([&](ControllerModel& model) { return model.PidConfigRecord(axis); });
}
std::vector<std::uint8_t> Simulator::IoConfigRecord() const {
    return impl_->WithModel([](ControllerModel& model) { return model.IoConfigRecord(); });
}
std::int32_t Simulator::Position(int axis) const {
    return impl_->WithModel([&](ControllerModel& model) { return model.Position(axis); });
}
std::int32_t Simulator::SequenceId(int axis) const {
    return impl_->WithModel([&](ControllerModel& model) { return model.SequenceId(axis); });
}
bool Simulator::Moving(int axis) const {
    return impl_->WithModel([&](ControllerModel& model) { return model.Moving(axis); });
}
bool Simulator::HomeFound(int axis) const {
    return impl_->WithModel([&](ControllerModel& model) { return model.HomeFound(axis); });
}
bool Simulator::AtSoftLimit(int axis) const {
    return impl_->WithModel([&](ControllerModel& model) { return model.AtSoftLimit(axis); });
}
bool Simulator::ServoAxis(int axis) const {
    return impl_->WithModel([&](ControllerModel& model) { return model.ServoAxis(axis); });
}
void Simulator::RecordServoTrace(int axis, std::size_t periods) {
    impl_->WithModel([&](ControllerModel& model) { model.RecordServoTrace(axis, periods); });
}
std::vector<ServoSample> Simulator::ServoTrace() const {
    return impl_->WithModel([](ControllerModel& model) { return model.ServoTrace(); });
}
// Taken straight from the model, so one-shot injections neither show in it nor are used up by it.
std::vector<std::uint8_t> Simulator::StatusImage() const {
    return impl_->WithModel([](ControllerModel& model) { return model.StatusImage(); });
}
bool Simulator::EStop() const {
    return impl_->WithModel([](ControllerModel& model) { return model.EStop(); });
}

void Simulator::PullCable(std::chrono::milliseconds duration) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.PullCable(Clock::now(), duration);
}

void Simulator::PowerCycle(std::chrono::milliseconds offTime) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.CutPower(Clock::now(), offTime);
    // The model forgets at the start of the off time; until the power is back, the faults keep it
    // silent.
    impl_->model.PowerCycle();
}

void Simulator::PlanFault(const FaultPlan& plan) {
    std::lock_guard lock(impl_->mutex);
    impl_->faults.Plan(plan);
}

FaultState Simulator::Faults() const {
    std::lock_guard lock(impl_->mutex);
    const Clock::time_point now = Clock::now();
    // Starts what is due first, with the same `now`, so that the state returned already includes
    // it.
    impl_->ApplyFaults(now);
    return impl_->faults.State(now);
}

void Simulator::DeliverDiscoveryRequest(const std::vector<std::uint8_t>& bytes, std::uint32_t sourceAddress,
                                        std::uint16_t sourcePort) {
    std::lock_guard lock(impl_->mutex);
    // Without the running threads, nobody would carry out what Arrive puts off.
    if (!impl_->running.load()) return;
    Datagram datagram;
    datagram.bytes = bytes;
    datagram.sourceAddress = sourceAddress;
    datagram.sourcePort = sourcePort;
    datagram.localPort = protocol::DISCOVERY_PORT;
    // Takes the same path as a datagram from a socket, disturbance and script included, but on the
    // caller's thread.
    impl_->Arrive(std::move(datagram));
}

void Simulator::SetObserver(Observer observer) {
    std::lock_guard lock(impl_->mutex);
    // Since the observer is called under the same mutex, the previous one is no longer running,
    // and will not be called again, once this returns.
    impl_->observer = std::move(observer);
}

}  // namespace trelk::sim
