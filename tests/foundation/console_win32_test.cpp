// The console's control events as Windows programs see them. The system delivers
// a control event on a thread of its own; the tests deliver it from theirs through
// the library's handler. Each test runs in a process of its own, so opening the
// console here does not leak into other tests.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

#include "TRELKMotionControlAPI.h"
#include "platform/console.h"
#include "platform/win32/console_events.h"

namespace {

using trelk::platform::win32::DeliverControlEvent;
using trelk::platform::win32::TakeQuitMessage;

std::int32_t QuitEvent() {
    std::int32_t event = -2;
    EXPECT_EQ(zelAPIGetConsoleQuitEvent(&event), RESULT_OK);
    return event;
}

bool Signalled(std::int32_t event, long microseconds = 0) {
    return trelk::platform::WaitQuitEvent(event, microseconds);
}

// The console opened on a thread of its own, which then waits for a quit message.
class ConsoleThread {
public:
    ConsoleThread() {
        thread_ = std::thread([this] {
            zelAPIOpenConsole();
            opened_ = true;
            gotQuit_ = TakeQuitMessage(5000);
        });
        while (!opened_) std::this_thread::yield();
    }
    // Whether the opening thread received a quit message (waits for it to finish).
    bool GotQuitMessage() {
        thread_.join();
        return gotQuit_;
    }

private:
    std::thread thread_;
    std::atomic<bool> opened_{false};
    bool gotQuit_ = false;
};

}  // namespace

// Ctrl-C, Ctrl-Break, the console window closed, logoff and shutdown: handled (the
// process goes on), a quit message for the thread that opened the console, the quit
// event signalled.
class QuitEvents : public testing::TestWithParam<std::uint32_t> {};

TEST_P(QuitEvents, PostTheQuitMessageToTheOpeningThreadAndSignalTheEvent) {
    ConsoleThread opener;
    const std::int32_t event = QuitEvent();
    ASSERT_FALSE(Signalled(event));
    EXPECT_TRUE(DeliverControlEvent(GetParam()));
    EXPECT_TRUE(opener.GotQuitMessage());
    EXPECT_TRUE(Signalled(event, 1'000'000));
    EXPECT_FALSE(TakeQuitMessage(0)) << "the quit message went to a thread that did not open the console";
    EXPECT_TRUE(Signalled(event)) << "the quit event must stay signalled";
}

std::string EventName(const testing::TestParamInfo<std::uint32_t>& info) {
    switch (info.param) {
        case 0: return "CtrlC";
        case 1: return "CtrlBreak";
        case 2: return "Close";
        case 5: return "Logoff";
        case 6: return "Shutdown";
        default: return "Event" + std::to_string(info.param);
    }
}

INSTANTIATE_TEST_SUITE_P(Console, QuitEvents, testing::Values(0u, 1u, 2u, 5u, 6u), EventName);

TEST(Console, OtherControlEventsAreHandledAndChangeNothing) {
    zelAPIOpenConsole();
    const std::int32_t event = QuitEvent();
    for (std::uint32_t other : {3u, 4u, 7u, 0x8000u}) {
        SCOPED_TRACE(other);
        EXPECT_TRUE(DeliverControlEvent(other));
        EXPECT_FALSE(TakeQuitMessage(50));
        EXPECT_FALSE(Signalled(event));
    }
}
