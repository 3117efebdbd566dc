// Events as a program receives them: the order and content of a session's events
// (link up, armed, a move finished, an E-stop, a following-error trip, a cable
// pull, a power cycle), calls made from inside a callback, unregistering while a
// callback runs, and a destroy while events flow.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "base/status_image.h"
#include "tests/events/event_session.h"

using namespace trelk;
using trelk::test::Describe;
using trelk::test::EventSession;
using trelk::test::SeenEvent;

namespace {

constexpr int AXIS_X = 0;
constexpr int AXIS_Y = 1;
constexpr int AXIS_A = 3;
constexpr int MOVE_ABSOLUTE = 4;
constexpr std::uint32_t LINK_EVENTS = TRELK_EVENT_LINK_UP | TRELK_EVENT_LINK_DOWN | TRELK_EVENT_ARMED |
                                      TRELK_EVENT_DISARMED | TRELK_EVENT_MOVE_FINISHED;

class Events : public EventSession {
protected:
    void ArmWithEvents() {
        ASSERT_EQ(zelxCmdArm(context, 7), RESULT_OK) << Joined();
        // The newest link event says armed (notifications may come before or after it).
        ASSERT_TRUE(recorder.WaitFor([](const std::vector<SeenEvent>& events) {
            for (auto event = events.rbegin(); event != events.rend(); ++event)
                if ((event->kind & LINK_EVENTS) != 0) return event->kind == TRELK_EVENT_ARMED;
            return false;
        })) << Describe(recorder.Of(LINK_EVENTS));
    }
    // A move long enough to be under way when the test cuts it short.
    void StartLongMove(int axis, std::int32_t sequenceId) {
        ASSERT_EQ(zelxCmdExecuteMove(context, static_cast<std::uint32_t>(axis), 500.0, 3000.0, 100.0, MOVE_ABSOLUTE,
                                     sequenceId),
                  RESULT_OK)
            << Joined();
        ASSERT_TRUE(WaitForStatus([&] {
            std::int32_t sequence = 0;
            std::uint8_t done = 1;
            zelxStatusGetMotionSequenceID(context, static_cast<std::uint32_t>(axis), &sequence);
            zelxStatusIsMotionDone(context, axis, sequenceId, &done);
            return sequence == sequenceId && done == 0;
        }));
    }
    // The link events since the last Clear, and then none kept.
    std::vector<SeenEvent> Taken() {
        std::vector<SeenEvent> events = recorder.Of(LINK_EVENTS);
        recorder.Clear();
        return events;
    }
};

void ExpectEvent(const SeenEvent& event, std::uint32_t kind, std::uint32_t cause, std::int32_t axis,
                 std::int32_t result) {
    EXPECT_EQ(event.kind, kind) << Describe(event);
    EXPECT_EQ(event.cause, cause) << Describe(event);
    EXPECT_EQ(event.axis, axis) << Describe(event);
    EXPECT_EQ(event.result, result) << Describe(event);
}

}  // namespace

TEST_F(Events, ASessionReportsWhatHappensInOrderWithItsCause) {
    Register();
    ASSERT_EQ(zelxAPIStartExchange(context, 2000, 0), RESULT_OK);
    Connect(300);
    ASSERT_TRUE(recorder.WaitForKind(TRELK_EVENT_LINK_UP));
    ArmWithEvents();
    std::vector<SeenEvent> events = Taken();
    ASSERT_EQ(events.size(), 2u) << Describe(events);
    ExpectEvent(events[0], TRELK_EVENT_LINK_UP, TRELK_CAUSE_NONE, -1, RESULT_OK);
    EXPECT_EQ(events[0].text, "a1b2c3");
    ExpectEvent(events[1], TRELK_EVENT_ARMED, TRELK_CAUSE_NONE, -1, RESULT_OK);

    // A move that ends armed is done.
    ASSERT_EQ(zelxCmdExecuteMove(context, AXIS_X, 2.0, 3000.0, 500.0, MOVE_ABSOLUTE, 5), RESULT_OK) << Joined();
    ASSERT_TRUE(recorder.WaitForKind(TRELK_EVENT_MOVE_FINISHED));
    events = Taken();
    ASSERT_EQ(events.size(), 1u) << Describe(events);
    ExpectEvent(events[0], TRELK_EVENT_MOVE_FINISHED, TRELK_CAUSE_DONE, AXIS_X, RESULT_OK);
    EXPECT_EQ(events[0].sequenceId, 5);

    // The E-stop cuts a move short: first its end, then the disarm with its cause.
    StartLongMove(AXIS_Y, 6);
    Controller().ControllerDisarm(STATUS_ESTOP, 0);
    ASSERT_TRUE(recorder.WaitForKind(TRELK_EVENT_DISARMED));
    events = Taken();
    ASSERT_EQ(events.size(), 2u) << Describe(events);
    ExpectEvent(events[0], TRELK_EVENT_MOVE_FINISHED, TRELK_CAUSE_CUT_SHORT, AXIS_Y, RESULT_CONTROLLER_ERROR);
    EXPECT_EQ(events[0].sequenceId, 6);
    ExpectEvent(events[1], TRELK_EVENT_DISARMED, TRELK_CAUSE_ESTOP, -1, RESULT_OK);
    EXPECT_EQ(events[1].text, "ERROR: ESTOP Switch Triggered");
    // The done bit alone reads 1 for the move the E-stop cut short: hence the event's cause.
    std::uint8_t done = 0;
    EXPECT_EQ(zelxStatusIsMotionDone(context, AXIS_Y, 6, &done), RESULT_OK);
    EXPECT_EQ(done, 1);

    // A following-error trip names its axis.
    ArmWithEvents();
    StartLongMove(AXIS_A, 7);
    Controller().ControllerDisarm(1u << (STATUS_FOLLOW_ERROR_SHIFT + AXIS_A), 0);
    ASSERT_TRUE(recorder.WaitForKind(TRELK_EVENT_DISARMED));
    events = Taken();
    ASSERT_EQ(events.size(), 3u) << Describe(events);
    ExpectEvent(events[0], TRELK_EVENT_ARMED, TRELK_CAUSE_NONE, -1, RESULT_OK);
    ExpectEvent(events[1], TRELK_EVENT_MOVE_FINISHED, TRELK_CAUSE_CUT_SHORT, AXIS_A, RESULT_CONTROLLER_ERROR);
    ExpectEvent(events[2], TRELK_EVENT_DISARMED, TRELK_CAUSE_FOLLOWING_ERROR, AXIS_A, RESULT_OK);
    EXPECT_EQ(events[2].text, "ERROR: Following Error Limit Exceeded on Axis 3. Servo Disarmed.");

    // The host's own disarm.
    ArmWithEvents();
    ASSERT_EQ(zelxCmdDisarm(context), RESULT_OK) << Joined();
    ASSERT_TRUE(recorder.WaitForKind(TRELK_EVENT_DISARMED));
    events = Taken();
    ASSERT_EQ(events.size(), 2u) << Describe(events);
    ExpectEvent(events[1], TRELK_EVENT_DISARMED, TRELK_CAUSE_HOST, -1, RESULT_OK);

    // A pulled cable: the link times out.
    Controller().PullCable(std::chrono::milliseconds(3000));
    ASSERT_TRUE(recorder.WaitForKind(TRELK_EVENT_LINK_DOWN));
    events = Taken();
    ASSERT_EQ(events.size(), 1u) << Describe(events);
    ExpectEvent(events[0], TRELK_EVENT_LINK_DOWN, TRELK_CAUSE_LINK_TIMEOUT, -1, RESULT_OFFLINE);
    EXPECT_EQ(events[0].text, "ERROR: Connection has timed out.");
    Controller().PullCable(std::chrono::milliseconds(0));

    // The exchange thread goes on through the loss: a new connect is exchanged at once.
    Connect(2000);
    ASSERT_TRUE(recorder.WaitForKind(TRELK_EVENT_LINK_UP));
    // A power cycle shows as another session.
    ASSERT_TRUE(WaitForStatus([&] { return Statistics().repliesCommitted > 0; }));
    Controller().PowerCycle(std::chrono::milliseconds(100));
    ASSERT_TRUE(recorder.WaitForKind(TRELK_EVENT_LINK_DOWN));
    events = Taken();
    ASSERT_EQ(events.size(), 2u) << Describe(events);
    ExpectEvent(events[0], TRELK_EVENT_LINK_UP, TRELK_CAUSE_NONE, -1, RESULT_OK);
    ExpectEvent(events[1], TRELK_EVENT_LINK_DOWN, TRELK_CAUSE_SESSION_MISMATCH, -1, RESULT_SESSION_MISMATCH);
    EXPECT_EQ(events[1].text, "ERROR: Session ID Mismatch. Morvo Connection closed");

    // And the host's disconnect, after connecting once more.
    Connect(2000);
    ASSERT_EQ(zelxAPIDisconnect(context), RESULT_OK);
    ASSERT_TRUE(recorder.WaitForKind(TRELK_EVENT_LINK_DOWN));
    events = Taken();
    ASSERT_EQ(events.size(), 2u) << Describe(events);
    ExpectEvent(events[1], TRELK_EVENT_LINK_DOWN, TRELK_CAUSE_DISCONNECT, -1, RESULT_OK);
    // The disconnect stopped the exchange thread.
    EXPECT_EQ(Statistics().exchangeRunning, 0u);
}

TEST_F(Events, NotificationsAndCommittedStatusComeOnlyWhenAskedFor) {
    Register(TRELK_EVENT_NOTIFICATION);
    ASSERT_EQ(zelxCmdArm(context, 7), RESULT_OFFLINE);
    ASSERT_TRUE(recorder.WaitForKind(TRELK_EVENT_NOTIFICATION));
    const std::vector<SeenEvent> posted = recorder.Of(TRELK_EVENT_NOTIFICATION);
    EXPECT_EQ(posted.back().text, "ERROR: TRELK Arm Command Failed. TRELK is currently Offline") << Describe(posted);
    EXPECT_EQ(Drain().back(), posted.back().text) << "the event carries the text the ring keeps";

    // Status events only with their bit; as many as replies committed, at most.
    ASSERT_EQ(zelxAPIStartExchange(context, 2000, 0), RESULT_OK);
    Connect();
    ASSERT_TRUE(WaitForStatus([&] { return Statistics().repliesCommitted >= 5; }));
    EXPECT_TRUE(recorder.Of(TRELK_EVENT_STATUS | TRELK_EVENT_LINK_UP).empty());
    // Once the replacing registration returns, no notification is delivered any more,
    // also none that waited in the queue.
    Register(TRELK_EVENT_STATUS);
    const std::size_t notificationsBefore = recorder.Of(TRELK_EVENT_NOTIFICATION).size();
    const std::uint32_t before = Statistics().repliesCommitted;
    ASSERT_TRUE(recorder.WaitForKind(TRELK_EVENT_STATUS, 5));
    ASSERT_EQ(zelxAPIStopExchange(context), RESULT_OK);
    const std::uint32_t after = Statistics().repliesCommitted;
    const std::size_t statusEvents = recorder.Of(TRELK_EVENT_STATUS).size();
    EXPECT_LE(statusEvents, after - before + 1);
    // The registration replaced the first one: no notification since, and never a link event.
    EXPECT_EQ(recorder.Of(TRELK_EVENT_NOTIFICATION).size(), notificationsBefore);
    EXPECT_TRUE(recorder.Of(TRELK_EVENT_LINK_UP).empty());
}

// What a callback's call on its own context returns, made on a notification the test provokes.
struct ReentrantCase {
    const char* name;
    std::function<std::int32_t(TRELKContext*)> call;
    std::int32_t expected;
};

void PrintTo(const ReentrantCase& c, std::ostream* out) { *out << c.name; }

class ReentrantCalls : public EventSession, public testing::WithParamInterface<ReentrantCase> {
protected:
    // What the callback uses lives as long as the fixture: notifications still come after
    // the test's body returns (the callback's own refusal posts one), until the fixture's
    // end destroys the context, which ends its callbacks before it returns.
    std::atomic<bool> called{false};
    std::atomic<std::int32_t> result{-1};
};

void TRELK_CALL Ignore(const TRELKEvent*, void*) {}

const ReentrantCase REENTRANT_CASES[] = {
    {"StatusRead", [](TRELKContext* c) { std::uint8_t armed = 0; return zelxStatusIsArmed(c, &armed); }, RESULT_OK},
    {"Command", [](TRELKContext* c) { return zelxCmdArm(c, 7); }, RESULT_OK},
    {"OwnExchange", [](TRELKContext* c) { return zelxCmdDataExchange(c); }, RESULT_OK},
    {"StopExchange", [](TRELKContext* c) { return zelxAPIStopExchange(c); }, RESULT_OK},
    {"StartExchange", [](TRELKContext* c) { return zelxAPIStartExchange(c, 5000, 0); }, RESULT_OK},
    {"Disconnect", [](TRELKContext* c) { return zelxAPIDisconnect(c); }, RESULT_OK},
    {"Destroy", [](TRELKContext* c) { return zelxAPIContextDestroy(c); }, RESULT_WOULD_DEADLOCK},
    {"SetCallback", [](TRELKContext* c) { return zelxAPISetEventCallback(c, &Ignore, nullptr, 1); },
     RESULT_WOULD_DEADLOCK},
    {"Unregister", [](TRELKContext* c) { return zelxAPISetEventCallback(c, nullptr, nullptr, 0); },
     RESULT_WOULD_DEADLOCK},
};

TEST_P(ReentrantCalls, ReturnTheirDocumentedResultWithoutHanging) {
    ASSERT_EQ(zelxAPIStartExchange(context, 2000, 0), RESULT_OK);
    Connect();
    recorder.during = [this](const TRELKEvent& event) {
        if (event.kind != TRELK_EVENT_NOTIFICATION || called.exchange(true)) return;
        result = GetParam().call(context);
    };
    Register(TRELK_EVENT_NOTIFICATION);
    // A refused argument posts: the callback runs on that notification.
    ASSERT_EQ(zelxStatusIsArmed(context, nullptr), RESULT_INVALID_ARGUMENT);
    ASSERT_TRUE(recorder.WaitForKind(TRELK_EVENT_NOTIFICATION));
    EXPECT_EQ(result.load(), GetParam().expected);
    // The context still answers, and its registration stands where it was refused.
    std::uint8_t online = 0;
    EXPECT_EQ(zelxStatusIsOnline(context, &online), RESULT_OK);
    // This thread's record is its own failed call, whatever the callback's thread met.
    EXPECT_STREQ(LastError().operation, "zelxStatusIsArmed");
}

INSTANTIATE_TEST_SUITE_P(FromInsideACallback, ReentrantCalls, testing::ValuesIn(REENTRANT_CASES),
                         [](const testing::TestParamInfo<ReentrantCase>& info) { return info.param.name; });

TEST_F(Events, UnregisteringWaitsForTheRunningCallbackSoItsDataMayBeFreed) {
    struct Held {
        std::mutex lock;
        std::condition_variable changed;
        bool inside = false;
        bool release = false;
        int calls = 0;
    };
    auto held = std::make_unique<Held>();
    recorder.during = [&held](const TRELKEvent&) {
        Held& h = *held;
        std::unique_lock<std::mutex> lock(h.lock);
        h.inside = true;
        h.calls += 1;
        h.changed.notify_all();
        h.changed.wait(lock, [&] { return h.release; });
        h.inside = false;
    };
    Register(TRELK_EVENT_NOTIFICATION);
    ASSERT_EQ(zelxCmdArm(context, 7), RESULT_OFFLINE);  // posts: the callback runs and holds
    {
        std::unique_lock<std::mutex> lock(held->lock);
        held->changed.wait(lock, [&] { return held->inside; });
    }
    std::atomic<bool> insideWhenItReturned{true};
    std::thread unregister([&] {
        EXPECT_EQ(zelxAPISetEventCallback(context, nullptr, nullptr, 0), RESULT_OK);
        const std::lock_guard<std::mutex> lock(held->lock);
        insideWhenItReturned = held->inside;
    });
    {
        const std::lock_guard<std::mutex> lock(held->lock);
        held->release = true;
        held->changed.notify_all();
    }
    unregister.join();
    EXPECT_FALSE(insideWhenItReturned.load());
    const int calls = held->calls;
    held.reset();  // what the callback used is gone; no call may come any more
    recorder.during = nullptr;
    ASSERT_EQ(zelxCmdArm(context, 7), RESULT_OFFLINE);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(recorder.Of(TRELK_EVENT_NOTIFICATION).size() <= 1u);
}

TEST_F(Events, ADestroyWhileEventsFlowEndsTheCallbacksBeforeItReturns) {
    // Held by the callback itself: a failed check that leaves early must not leave it
    // writing into this frame while events still flow until the fixture's destroy.
    struct Seen {
        std::atomic<int> calls{0};
        std::atomic<bool> destroyed{false};
        std::atomic<bool> calledAfterDestroy{false};
    };
    const auto seen = std::make_shared<Seen>();
    std::atomic<int>& calls = seen->calls;
    std::atomic<bool>& destroyed = seen->destroyed;
    std::atomic<bool>& calledAfterDestroy = seen->calledAfterDestroy;
    recorder.during = [seen, target = context](const TRELKEvent&) {
        if (seen->destroyed.load()) seen->calledAfterDestroy = true;
        double position = 0.0;
        zelxStatusGetAxisPosition(target, AXIS_X, &position);  // holds the context for a moment
        seen->calls.fetch_add(1);
    };
    Register(TRELK_EVENT_STATUS | TRELK_EVENT_NOTIFICATION);
    ASSERT_EQ(zelxAPIStartExchange(context, 500, 0), RESULT_OK);
    Connect();
    ASSERT_TRUE(recorder.WaitForKind(TRELK_EVENT_STATUS, 20));
    EXPECT_EQ(zelxAPIContextDestroy(context), RESULT_OK);
    destroyed = true;
    context = nullptr;
    const int atDestroy = calls.load();
    EXPECT_GT(atDestroy, 0);
    EXPECT_FALSE(calledAfterDestroy.load());
    // The controller's session was closed by the destroy.
    EXPECT_EQ(Controller().SessionId(), 0u);
}
