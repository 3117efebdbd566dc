/*
 * Records the events that a library context delivers and lets a test block until the expected ones
 * are there. The library calls the recorder through a function pointer; each event is copied into
 * a list under a mutex, and a condition variable wakes the waiting test. The fixture starts the
 * simulated controller before it creates and configures the context, and takes them down in the
 * reverse order. Status is polled instead, with the same time limit.
 */
#include "tests/events/event_session.h"

#include <thread>

namespace trelk::test {

namespace {
constexpr auto PATIENCE = std::chrono::seconds(10);
}

std::string Describe(const SeenEvent& event) {
    return "{kind " + std::to_string(event.kind) + ", result " + std::to_string(event.result) + ", axis " +
           std::to_string(event.axis) + ", sequence " + std::to_string(event.sequenceId) + ", cause " +
           std::to_string(event.cause) + ", \"" + event.text + "\"}";
}

std::string Describe(const std::vector<SeenEvent>& events) {
    std::string all;
    for (const SeenEvent& event : events) all += "\n  " + Describe(event);
    return all;
}

void TRELK_CALL EventRecorder::Take(const TRELKEvent* event, void* user) {
    auto* recorder = static_cast<EventRecorder*>(user);
    // Runs before the lock is taken, so the hook may block while other threads still read the
    // list. Once a wait sees an event, the hook has finished for it. The hook itself is read
    // without the lock: set it before registering.
    if (recorder->during) recorder->during(*event);
    SeenEvent seen{event->kind,  event->result, event->axis, event->sequenceId,
                   event->cause, event->number, event->text};
    const std::lock_guard<std::mutex> hold(recorder->lock_);
    recorder->events_.push_back(std::move(seen));
    recorder->arrived_.notify_all();
}

bool EventRecorder::WaitFor(const std::function<bool(const std::vector<SeenEvent>&)>& done) {
    std::unique_lock<std::mutex> held(lock_);
    // Events already recorded count at once. The predicate runs with the lock held, so it must not
    // call Of or Clear, which would deadlock.
    return arrived_.wait_for(held, PATIENCE, [&] { return done(events_); });
}

bool EventRecorder::WaitForKind(std::uint32_t kind, std::size_t count) {
    return WaitFor([&](const std::vector<SeenEvent>& events) {
        std::size_t seen = 0;
        // Compares for equality, so a mask of several kinds doesn't work here as it does in Of.
        for (const SeenEvent& event : events) seen += event.kind == kind ? 1 : 0;
        return seen >= count;
    });
}

std::vector<SeenEvent> EventRecorder::Of(std::uint32_t mask) const {
    const std::lock_guard<std::mutex> hold(lock_);
    std::vector<SeenEvent> chosen;
    for (const SeenEvent& event : events_)
        if ((event.kind & mask) != 0) chosen.push_back(event);
    return chosen;
}

void EventRecorder::Clear() {
    const std::lock_guard<std::mutex> hold(lock_);
    events_.clear();
}

void EventSession::SetUp() {
    simulator_ = std::make_unique<sim::Simulator>(sim::Options{});
    ASSERT_TRUE(simulator_->Start());
    ASSERT_EQ(zelxAPIContextCreate(&context), RESULT_OK);
    ASSERT_EQ(zelxAPILoadXMLConfig(context, TRELK_TEST_CONFIG), RESULT_OK) << Joined();
    Drain();
}

void EventSession::TearDown() {
    // Null when SetUp failed early or the test destroyed the context itself.
    if (context != nullptr) {
        // Offline, the destroy sends nothing and skips the dispose's second of pause.
        zelxAPIDisconnect(context);
        zelxAPIContextDestroy(context);
    }
    if (simulator_) simulator_->Stop();
}

void EventSession::Connect(std::int32_t linkTimeout) {
    ASSERT_EQ(zelxAPIConnect(context, "", 10, linkTimeout), RESULT_OK) << Joined();
}

void EventSession::Register(std::uint32_t kinds) {
    ASSERT_EQ(zelxAPISetEventCallback(context, &EventRecorder::Take, &recorder, kinds), RESULT_OK);
}

std::vector<std::string> EventSession::Drain() {
    std::vector<std::string> texts;
    char buffer[1024];
    for (std::int32_t length = 1; texts.size() < 10;) {
        zelxAPIGetLastNotification(context, buffer, &length);
        if (length == 0) break;
        // Notifications are read newest first, so each goes in front: reading C, B, A gives A, B,
        // C. One call takes at most ten.
        texts.insert(texts.begin(), std::string(buffer, static_cast<std::size_t>(length)));
    }
    return texts;
}

std::string EventSession::Joined() {
    std::string all;
    // Consumes the notifications it prints; a later Drain won't return them.
    for (const std::string& text : Drain()) all += "\n  " + text;
    return all;
}

TRELKLinkStatistics EventSession::Statistics() {
    TRELKLinkStatistics statistics{};
    statistics.size = sizeof statistics;
    EXPECT_EQ(zelxStatusGetLinkStatistics(context, &statistics), RESULT_OK);
    return statistics;
}

TRELKError EventSession::LastError() {
    TRELKError error{};
    error.size = sizeof error;
    EXPECT_EQ(zelxAPIGetLastError(context, &error), RESULT_OK);
    return error;
}

bool EventSession::Armed() {
    std::uint8_t armed = 0;
    // A failed call also reads as not armed.
    return zelxStatusIsArmed(context, &armed) == RESULT_OK && armed == 1;
}

bool EventSession::WaitForStatus(const std::function<bool()>& done) {
    // The library's thread takes the replies in; this thread only looks, as a
    // program's user interface would, between its other work.
    for (const auto deadline = std::chrono::steady_clock::now() + PATIENCE; std::chrono::steady_clock::now() < deadline;) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // One last look, in case the condition came true during the final sleep.
    return done();
}

}  // namespace trelk::test
