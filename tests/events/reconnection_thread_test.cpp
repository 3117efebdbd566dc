// Reconnection on the library's own exchange thread against the simulated
// controller: a cable pulled and a power cycle during a move are ridden out
// (the link-down with its cause, the attempts, the link-up, the configuration
// downloaded again, the drives left disarmed, positions read again), and another
// host's session is not fought over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/protocol.h"
#include "tests/events/event_session.h"

using namespace trelk;
using trelk::test::Describe;
using trelk::test::EventSession;
using trelk::test::SeenEvent;

namespace {

constexpr std::uint32_t AXIS_X = 0;
constexpr int MOVE_ABSOLUTE = 4;
constexpr std::uint32_t LINK_UP_DOWN = TRELK_EVENT_LINK_UP | TRELK_EVENT_LINK_DOWN;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ReconnectionThread : public EventSession {
protected:
    void SetUp() override {
        EventSession::SetUp();
        Register(TRELK_EVENT_ALL_BUT_STATUS);
        ASSERT_EQ(zelxAPIStartExchange(context, 2000, TRELK_EXCHANGE_RECONNECT), RESULT_OK);
    }

    // Armed, with X on a long move under way.
    void MoveX(std::int32_t linkTimeout) {
        Connect(linkTimeout);
        ASSERT_TRUE(recorder.WaitForKind(TRELK_EVENT_LINK_UP));
        ASSERT_EQ(zelxCmdArm(context, 7), RESULT_OK) << Joined();
        ASSERT_EQ(zelxCmdExecuteMove(context, AXIS_X, 500.0, 3000.0, 100.0, MOVE_ABSOLUTE, 41), RESULT_OK) << Joined();
        ASSERT_TRUE(WaitForStatus([&] {
            double position = 0.0;
            zelxStatusGetAxisPosition(context, AXIS_X, &position);
            return position > 1.0;
        }));
        recorder.Clear();
        Controller().ClearReceived();
    }

    // Waits for a link-down and the link-up after it; the link events then.
    std::vector<SeenEvent> RiddenOut() {
        EXPECT_TRUE(recorder.WaitFor([](const std::vector<SeenEvent>& events) {
            bool down = false;
            for (const SeenEvent& event : events) {
                down = down || event.kind == TRELK_EVENT_LINK_DOWN;
                if (down && event.kind == TRELK_EVENT_LINK_UP) return true;
            }
            return false;
        })) << Describe(recorder.Of(LINK_UP_DOWN | TRELK_EVENT_NOTIFICATION));
        return recorder.Of(LINK_UP_DOWN);
    }

    // The notifications of the attempts: numbered from 1, each failed but the last, which connected.
    void ExpectAttempts(const std::string& lost) {
        std::vector<std::string> texts;
        for (const SeenEvent& event : recorder.Of(TRELK_EVENT_NOTIFICATION)) texts.push_back(event.text);
        const std::string all = Describe(recorder.Of(TRELK_EVENT_NOTIFICATION));
        std::size_t at = 0;
        while (at < texts.size() && !Has(texts[at], "link lost")) ++at;
        ASSERT_LT(at, texts.size()) << all;
        EXPECT_EQ(texts[at], "TRELK link lost (" + lost + "): connecting again in 0.5 s") << all;
        unsigned attempt = 0;
        bool connected = false;
        for (++at; at < texts.size() && !connected; ++at) {
            if (!Has(texts[at], "again")) continue;
            if (Has(texts[at], "Connecting to TRELK again (attempt")) {
                ++attempt;
                EXPECT_EQ(texts[at], "Connecting to TRELK again (attempt " + std::to_string(attempt) + ")") << all;
            } else if (Has(texts[at], "connected again")) {
                EXPECT_EQ(texts[at], "TRELK connected again (attempt " + std::to_string(attempt) +
                                         "): configuration downloaded, disarmed")
                    << all;
                connected = true;
            } else {
                EXPECT_TRUE(Has(texts[at], "Connecting to TRELK again failed (attempt " + std::to_string(attempt)))
                    << all;
            }
        }
        EXPECT_GE(attempt, 1u) << all;
        EXPECT_TRUE(connected) << all;
    }

    // Connected, configured, disarmed, and its status read again.
    void ExpectBackDisarmed() {
        EXPECT_NE(Controller().SessionId(), 0u);
        EXPECT_FALSE(Controller().AxisConfigRecord(0).empty());
        EXPECT_FALSE(Controller().ReceivedWithCode(sim::protocol::code::AXIS_CONFIG).empty());
        EXPECT_FALSE(Controller().Armed());
        EXPECT_FALSE(Armed());
        const std::uint64_t before = Statistics().repliesCommitted;
        ASSERT_TRUE(WaitForStatus([&] { return Statistics().repliesCommitted > before + 2; }));
    }
};

}  // namespace

TEST_F(ReconnectionThread, ACablePulledDuringAMoveIsRiddenOutDisarmed) {
    MoveX(300);
    Controller().PullCable(std::chrono::milliseconds(3000));
    const std::vector<SeenEvent> events = RiddenOut();
    ASSERT_EQ(events.size(), 2u) << Describe(events);
    EXPECT_EQ(events[0].kind, TRELK_EVENT_LINK_DOWN);
    EXPECT_EQ(events[0].cause, TRELK_CAUSE_LINK_TIMEOUT) << Describe(events);
    EXPECT_EQ(events[0].result, RESULT_OFFLINE);
    EXPECT_EQ(events[1].kind, TRELK_EVENT_LINK_UP);
    ExpectAttempts("the link timed out");
    ExpectBackDisarmed();
    // The controller kept its position through the pull: the status shows where X stopped.
    double position = 0.0;
    ASSERT_EQ(zelxStatusGetAxisPosition(context, AXIS_X, &position), RESULT_OK);
    EXPECT_GT(position, 1.0);
    EXPECT_LT(position, 500.0);
}

TEST_F(ReconnectionThread, APowerCycleDuringAMoveIsRiddenOutDisarmed) {
    MoveX(2000);
    Controller().PowerCycle(std::chrono::milliseconds(300));
    const std::vector<SeenEvent> events = RiddenOut();
    ASSERT_EQ(events.size(), 2u) << Describe(events);
    EXPECT_EQ(events[0].kind, TRELK_EVENT_LINK_DOWN);
    EXPECT_EQ(events[0].cause, TRELK_CAUSE_SESSION_MISMATCH) << Describe(events);
    EXPECT_EQ(events[1].kind, TRELK_EVENT_LINK_UP);
    ExpectAttempts("the controller restarted without the session");
    ExpectBackDisarmed();
    // The restart forgot the position: the status shows the controller's, not the old one.
    double position = -1.0;
    ASSERT_EQ(zelxStatusGetAxisPosition(context, AXIS_X, &position), RESULT_OK);
    EXPECT_EQ(position, 0.0);
}

TEST_F(ReconnectionThread, AnotherHostsSessionIsNotRetried) {
    Connect(2000);
    ASSERT_TRUE(recorder.WaitForKind(TRELK_EVENT_LINK_UP));
    ASSERT_TRUE(WaitForStatus([&] { return Statistics().repliesCommitted > 0; }));
    recorder.Clear();
    Controller().ClearReceived();
    Controller().NextStatusReplySessionId(Controller().SessionId() + 1);
    ASSERT_TRUE(recorder.WaitFor([](const std::vector<SeenEvent>& events) {
        for (const SeenEvent& event : events)
            if (Has(event.text, "not connecting again")) return true;
        return false;
    })) << Describe(recorder.Of(TRELK_EVENT_NOTIFICATION));
    const std::vector<SeenEvent> down = recorder.Of(TRELK_EVENT_LINK_DOWN);
    ASSERT_EQ(down.size(), 1u) << Describe(down);
    EXPECT_EQ(down[0].cause, TRELK_CAUSE_SESSION_MISMATCH);
    // Past the first attempt's due time, counted in the thread's own cycles (missed ones are not run late).
    const std::uint64_t cycles = Statistics().exchangeCyclesRun;
    ASSERT_TRUE(WaitForStatus([&] { return Statistics().exchangeCyclesRun > cycles + 400; }));
    EXPECT_TRUE(Controller().ReceivedWithCode(sim::protocol::code::DISCOVERY).empty());
    EXPECT_TRUE(recorder.Of(TRELK_EVENT_LINK_UP).empty());
    for (const SeenEvent& event : recorder.Of(TRELK_EVENT_NOTIFICATION))
        EXPECT_FALSE(Has(event.text, "Connecting to TRELK again")) << event.text;
}
