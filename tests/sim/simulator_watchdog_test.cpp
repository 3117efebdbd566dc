// The controller's own link timeout: an armed controller that hears no status
// request brakes, reports the timeout and switches its drives off.
#include <gtest/gtest.h>

#include <thread>

#include "sim/error_codes.h"
#include "sim/protocol.h"
#include "sim/simulator.h"
#include "sim/wire.h"
#include "tests/sim/sim_client.h"
#include "tests/support/sleep_until_reached.h"

namespace trelk::sim::test {
namespace {

namespace p = protocol;
using std::chrono::milliseconds;

constexpr std::uint32_t SESSION = 0x5E55;
constexpr int X = 0;

template <class Condition>
bool Eventually(Condition condition, milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

std::uint32_t StatusFlags(const Bytes& status) { return wire::LoadU32(status, p::status_reply::STATUS_FLAGS); }
bool ArmedIn(const Bytes& status) { return wire::LoadU16(status, p::status_reply::ARMED) != 0; }

class Watchdog : public testing::Test {
protected:
    // A host with a session of the given cycle period, armed, X moving far away.
    void StartArmedAndMoving(milliseconds floor, std::uint32_t cyclePeriod = 10,
                             milliseconds cap = Options{}.watchdogCap) {
        Options options;
        options.watchdogFloor = floor;
        options.watchdogCap = cap;
        simulator = std::make_unique<Simulator>(options);
        ASSERT_TRUE(simulator->Start());
        host.Send(SessionOpen(SESSION, cyclePeriod));
        ASSERT_EQ(ReplyCode(*host.Exchange(ArmRequest(true, SESSION))), p::code::ARM | p::ACK_FLAG);
        ASSERT_EQ(ReplyCode(*host.Exchange(MoveRequest(X, 4, 1e6f, 2000.0f, 4000.0f, 7))), p::code::MOVE | p::ACK_FLAG);
        for (int i = 0; i < 3; ++i) ASSERT_TRUE(host.Exchange(StatusRequest(0)));
        ASSERT_TRUE(simulator->Moving(X));
    }
    // When the controller heard from the host last.
    std::chrono::steady_clock::time_point LastStatusRequest() const {
        return simulator->ReceivedWithCode(p::code::STATUS).back().time;
    }

    std::unique_ptr<Simulator> simulator;
    Client host;
};

TEST_F(Watchdog, IntervalIsAHundredCyclePeriodsAndNeverLessThanTheFloor) {
    StartArmedAndMoving(milliseconds(1500), 10);
    EXPECT_EQ(simulator->WatchdogInterval(), milliseconds(1500));
    host.Send(SessionOpen(SESSION, 40));
    ASSERT_TRUE(host.Exchange(StatusRequest(0)));
    EXPECT_EQ(simulator->WatchdogInterval(), milliseconds(4000));
}

TEST_F(Watchdog, IntervalStaysBetweenTheFloorAndTheCapWhateverCycleTheSessionStates) {
    // The cycle period travels as 32 bits, read as a signed number.
    struct Case {
        std::uint32_t cyclePeriod;
        milliseconds floor, cap, interval;
    };
    const milliseconds cap = Options{}.watchdogCap;
    EXPECT_EQ(cap, milliseconds(5000));
    for (const Case& c : {Case{10, milliseconds(1000), cap, milliseconds(1000)},
                          Case{50, milliseconds(1000), cap, milliseconds(5000)},
                          Case{1000, milliseconds(1000), cap, milliseconds(5000)},  // trelkctl's longest
                          Case{0x7FFFFFFF, milliseconds(1000), cap, milliseconds(5000)},
                          Case{0, milliseconds(1000), cap, milliseconds(1000)},
                          Case{0xFFFFFFFF, milliseconds(1000), cap, milliseconds(1000)},  // -1
                          Case{0x80000000, milliseconds(1000), cap, milliseconds(1000)},
                          Case{1000, milliseconds(1000), milliseconds(2000), milliseconds(2000)},
                          Case{10, milliseconds(3000), milliseconds(2000), milliseconds(2000)},
                          Case{1000, milliseconds(1000), milliseconds(0), cap}}) {
        SCOPED_TRACE(testing::Message() << "cycle " << c.cyclePeriod << " floor " << c.floor.count() << " cap "
                                        << c.cap.count());
        StartArmedAndMoving(c.floor, c.cyclePeriod, c.cap);
        EXPECT_EQ(simulator->WatchdogInterval(), c.interval);
        simulator.reset();
    }
}

// slow: sits out the controller's watchdog cap
TEST_F(Watchdog, HungHostThatStatedALongCycleLeavesTheMachineDisarmedWithinTheCap) {
    // trelkctl's longest cycle, 1000 ms, would give 100 s. The host stays alive with its
    // session open but sends no status request.
    StartArmedAndMoving(milliseconds(1000), 1000);
    const auto last = LastStatusRequest();
    trelk::test::SleepUntilReached(last + Options{}.watchdogCap);
    EXPECT_EQ(simulator->SessionId(), SESSION);
    EXPECT_FALSE(simulator->Armed());
    EXPECT_FALSE(simulator->Moving(X));
    EXPECT_NE(StatusFlags(simulator->StatusImage()) & p::status_flag::LINK_TIMEOUT, 0u);
}

// slow: sits out the controller's watchdog interval
TEST_F(Watchdog, SilentHostLeavesTheMachineBrakedAndDisarmedWithinTheInterval) {
    StartArmedAndMoving(milliseconds(600));
    const auto last = LastStatusRequest();
    const std::int32_t before = simulator->Position(X);
    // The controller acts at its own instants whoever looks, so looking once the interval is
    // over finds the drives off.
    trelk::test::SleepUntilReached(last + simulator->WatchdogInterval());
    EXPECT_FALSE(simulator->Armed());
    EXPECT_FALSE(simulator->Moving(X));
    EXPECT_GT(simulator->Position(X), before);
    EXPECT_NE(StatusFlags(simulator->StatusImage()) & p::status_flag::LINK_TIMEOUT, 0u);
    // A later status request sees the reason, latched until the next arm.
    const std::optional<Reply> reply = host.Exchange(StatusRequest(0));
    ASSERT_TRUE(reply);
    EXPECT_FALSE(ArmedIn(reply->bytes));
    EXPECT_NE(StatusFlags(reply->bytes) & p::status_flag::LINK_TIMEOUT, 0u);
    ASSERT_EQ(ReplyCode(*host.Exchange(ArmRequest(true, SESSION))), p::code::ARM | p::ACK_FLAG);
    const std::optional<Reply> rearmed = host.Exchange(StatusRequest(0));
    ASSERT_TRUE(rearmed);
    EXPECT_EQ(StatusFlags(rearmed->bytes) & p::status_flag::LINK_TIMEOUT, 0u);
}

// slow: sits out the controller's watchdog interval
TEST_F(Watchdog, HostBackAfterTheTripIsToldWhileArmedThenTheDrivesGoOff) {
    // The trip comes after 1 s of silence; the drives would go off by themselves after 2 s.
    StartArmedAndMoving(milliseconds(2000));
    ASSERT_TRUE(Eventually([&] { return (StatusFlags(simulator->StatusImage()) & p::status_flag::LINK_TIMEOUT) != 0; },
                           milliseconds(5000)));
    EXPECT_TRUE(simulator->Armed());
    // Braking, and no new motion is taken on.
    const std::optional<Reply> move = host.Exchange(MoveRequest(X, 4, 0.0f, 2000.0f, 4000.0f, 8));
    ASSERT_TRUE(move);
    EXPECT_EQ(ReplyCode(*move), p::code::MOVE | p::REFUSED_FLAGS);
    EXPECT_EQ(ErrorCode(*move), error::LINK_TIMEOUT);

    const std::optional<Reply> told = host.Exchange(StatusRequest(0));
    ASSERT_TRUE(told);
    EXPECT_TRUE(ArmedIn(told->bytes)) << "the timeout was not reported while armed";
    EXPECT_NE(StatusFlags(told->bytes) & p::status_flag::LINK_TIMEOUT, 0u);
    const std::optional<Reply> after = host.Exchange(StatusRequest(0));
    ASSERT_TRUE(after);
    EXPECT_FALSE(ArmedIn(after->bytes));
    EXPECT_NE(StatusFlags(after->bytes) & p::status_flag::LINK_TIMEOUT, 0u);
    EXPECT_FALSE(simulator->Moving(X));
}

// slow: sits out the controller's watchdog interval
TEST_F(Watchdog, StatusRequestsKeepTheMachineArmedAndAFloorOfZeroNeverTrips) {
    for (const milliseconds floor : {milliseconds(1000), milliseconds(0)}) {
        SCOPED_TRACE(floor.count());
        StartArmedAndMoving(floor);
        const auto until = std::chrono::steady_clock::now() + milliseconds(700);
        while (std::chrono::steady_clock::now() < until) {
            // Every 50 ms, well inside the half interval (500 ms); with the watchdog off, not at all.
            if (floor.count() > 0) {
                ASSERT_TRUE(host.Exchange(StatusRequest(0)));
            }
            std::this_thread::sleep_for(milliseconds(50));
        }
        EXPECT_TRUE(simulator->Armed());
        EXPECT_TRUE(simulator->Moving(X));
        EXPECT_EQ(StatusFlags(simulator->StatusImage()) & p::status_flag::LINK_TIMEOUT, 0u);
        simulator.reset();
    }
}

}  // namespace
}  // namespace trelk::sim::test
