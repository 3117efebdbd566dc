// A caller that stops exchanging the status while armed: the controller's own link
// timeout brakes and disarms the machine, and the library tells why.
#include <thread>

#include "tests/support/controller_fixture.h"
#include "tests/support/default_context.h"

using namespace trelk;
using namespace trelk::test;

namespace {
constexpr std::uint32_t CONTROLLER_LINK_TIMEOUT = 1u << 1;  // status flag bit 1
}

class ControllerLinkTimeout : public LinkTest {};

// slow: sits out the controller's link timeout
TEST_F(ControllerLinkTimeout, CallerBackAfterTheTripLearnsTheReasonOfTheDisarm) {
    sim::Options options;
    options.watchdogFloor = std::chrono::milliseconds(2000);  // trips after 1 s, drives off after 2 s
    StartSimulator(options);
    Connect();
    Arm();
    ASSERT_EQ(zelCmdExecuteMove(0, 1000.0, 6000.0, 100.0, 4, 5), RESULT_OK) << JoinedNotifications();
    ExchangeUntil([] { return (State().status.image.statusFlags & (1u << 16)) != 0; });
    DrainNotifications();

    // The caller stalls; the controller brakes and reports its link timeout while armed.
    const auto stalled = std::chrono::steady_clock::now();
    while ((Word(simulator->StatusImage(), 324) & CONTROLLER_LINK_TIMEOUT) == 0) {
        ASSERT_LT(std::chrono::steady_clock::now() - stalled, std::chrono::seconds(5)) << "the watchdog never tripped";
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The first reply shows the timeout while armed, the next one the disarm.
    EXPECT_EQ(ExchangeUntil([] { return State().status.image.armed == 0; }), RESULT_CONTROLLER_ERROR);
    const std::vector<std::string> notifications = DrainNotifications();
    ASSERT_FALSE(notifications.empty());
    EXPECT_EQ(notifications.front(), "ERROR: Connection Timed out\n") << JoinedNotifications();
    EXPECT_EQ(notifications.size(), 1u) << "an unexpected-disarm text came too";
    EXPECT_FALSE(simulator->Armed());
    EXPECT_FALSE(simulator->Moving(0));
}
