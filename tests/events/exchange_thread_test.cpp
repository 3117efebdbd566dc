// The library's own exchange thread against the simulated controller: it keeps
// the period while the caller's threads are busy (the controller's watchdog never
// fires), stops and starts again, leaves a caller's own exchange unsent while it
// runs, and reports what scheduling it got.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "link/protocol.h"
#include "tests/events/event_session.h"

using namespace trelk;
using trelk::test::Describe;
using trelk::test::EventSession;

using ExchangeThread = EventSession;

TEST_F(ExchangeThread, KeepsTheLinkAndTheArmedDrivesWhileTheCallersThreadsAreBusy) {
    Register(TRELK_EVENT_DISARMED | TRELK_EVENT_LINK_DOWN);
    ASSERT_EQ(zelxAPIStartExchange(context, 10'000, 0), RESULT_OK);
    Connect(300);
    ASSERT_EQ(zelxCmdArm(context, 7), RESULT_OK) << Joined();
    ASSERT_TRUE(WaitForStatus([&] { return Armed(); }));
    // The controller disarms after 100 cycle periods (1 s here) without a status request;
    // the caller's threads spin without a single exchange of their own for longer.
    const std::chrono::milliseconds watchdog = Controller().WatchdogInterval();
    const std::uint32_t cyclesAtStart = Statistics().exchangeCyclesRun;
    const auto wanted = static_cast<std::uint32_t>(2 * watchdog.count() / 10);
    std::atomic<bool> done{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < 4; ++i)
        busy.emplace_back([&] {
            while (!done.load()) {
            }
        });
    while (Statistics().exchangeCyclesRun - cyclesAtStart < wanted) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    done = true;
    for (std::thread& thread : busy) thread.join();
    EXPECT_TRUE(Controller().Armed());
    EXPECT_TRUE(Armed());
    EXPECT_TRUE(recorder.Of(TRELK_EVENT_DISARMED | TRELK_EVENT_LINK_DOWN).empty())
        << Describe(recorder.Of(TRELK_EVENT_DISARMED | TRELK_EVENT_LINK_DOWN));
    const TRELKLinkStatistics statistics = Statistics();
    EXPECT_EQ(statistics.exchangeRunning, 1u);
    EXPECT_EQ(statistics.exchangePeriodMicroseconds, 10'000u);
    // Every cycle sent one status request (the connect's own exchanges come on top).
    EXPECT_GE(statistics.statusRequestsSent, statistics.exchangeCyclesRun - cyclesAtStart);
    EXPECT_LE(statistics.exchangeLatenessP99Microseconds, statistics.exchangeLatenessWorstMicroseconds);
    EXPECT_EQ(statistics.exchangeRealtimeGranted, 0u);
}

TEST_F(ExchangeThread, StopsAndStartsAgainWithFiguresOfItsOwn) {
    Connect();
    ASSERT_EQ(zelxAPIStartExchange(context, 1000, 0), RESULT_OK);
    ASSERT_TRUE(WaitForStatus([&] { return Statistics().exchangeCyclesRun >= 50; }));
    ASSERT_EQ(zelxAPIStopExchange(context), RESULT_OK);
    const TRELKLinkStatistics stopped = Statistics();
    EXPECT_EQ(stopped.exchangeRunning, 0u);
    EXPECT_GE(stopped.exchangeCyclesRun, 50u);
    // Stopped, nothing more is sent: a second stop changes nothing either.
    Controller().ClearReceived();
    ASSERT_EQ(zelxAPIStopExchange(context), RESULT_OK);
    EXPECT_EQ(Statistics().statusRequestsSent, stopped.statusRequestsSent);
    EXPECT_EQ(Statistics().exchangeCyclesRun, stopped.exchangeCyclesRun);

    ASSERT_EQ(zelxAPIStartExchange(context, 2000, 0), RESULT_OK);
    const TRELKLinkStatistics restarted = Statistics();
    EXPECT_EQ(restarted.exchangeRunning, 1u);
    EXPECT_EQ(restarted.exchangePeriodMicroseconds, 2000u);
    EXPECT_LT(restarted.exchangeCyclesRun, stopped.exchangeCyclesRun) << "the figures start again from zero";
    ASSERT_TRUE(Controller().WaitForCode(CODE_DATA_EXCHANGE, 10, std::chrono::seconds(10)));
    // Starting while it runs starts it again with the new period.
    ASSERT_EQ(zelxAPIStartExchange(context, 5000, 0), RESULT_OK);
    EXPECT_EQ(Statistics().exchangePeriodMicroseconds, 5000u);
    EXPECT_EQ(zelxAPIStartExchange(context, 99, 0), RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(zelxAPIStartExchange(context, 1'000'001, 0), RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(Statistics().exchangeRunning, 1u) << "a refused start leaves the running thread";
}

TEST_F(ExchangeThread, ACallersOwnExchangeSendsNothingWhileItRuns) {
    Connect();
    ASSERT_EQ(zelxAPIStartExchange(context, 2000, 0), RESULT_OK);
    ASSERT_TRUE(WaitForStatus([&] { return Statistics().exchangeCyclesRun >= 5; }));
    for (int i = 0; i < 200; ++i) ASSERT_EQ(zelxCmdDataExchange(context), RESULT_OK);
    ASSERT_EQ(zelxAPIStopExchange(context), RESULT_OK);
    const TRELKLinkStatistics statistics = Statistics();
    // The connect exchanged a few times before the thread began; the 200 calls added nothing.
    EXPECT_LT(statistics.statusRequestsSent, statistics.exchangeCyclesRun + 20)
        << statistics.statusRequestsSent << " requests, " << statistics.exchangeCyclesRun << " cycles";
    // Stopped, the caller's exchange sends again.
    const std::uint32_t before = statistics.statusRequestsSent;
    ASSERT_EQ(zelxCmdDataExchange(context), RESULT_OK);
    EXPECT_EQ(Statistics().statusRequestsSent, before + 1);
    // Offline, the caller's exchange says so as before, thread or not.
    ASSERT_EQ(zelxAPIStartExchange(context, 2000, 0), RESULT_OK);
    ASSERT_EQ(zelxAPIDisconnect(context), RESULT_OK);
    EXPECT_EQ(zelxCmdDataExchange(context), RESULT_OFFLINE);
}

TEST_F(ExchangeThread, RealTimeSchedulingIsGrantedOrRefusedAndSaidSo) {
    Connect();
    ASSERT_EQ(zelxAPIStartExchange(context, 1000, TRELK_EXCHANGE_REALTIME), RESULT_OK);
    const TRELKLinkStatistics statistics = Statistics();
    const std::vector<std::string> posted = Drain();
    bool warned = false;
    for (const std::string& text : posted)
        warned = warned || text.rfind("WARNING: Exchange thread runs without real-time scheduling (", 0) == 0;
    // Whichever the system does, the figure and the words agree.
    EXPECT_EQ(warned, statistics.exchangeRealtimeGranted == 0) << Joined();
    ASSERT_TRUE(WaitForStatus([&] { return Statistics().exchangeCyclesRun >= 20; }));
    ASSERT_EQ(zelxAPIStopExchange(context), RESULT_OK);
}
