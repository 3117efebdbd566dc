// When the library connects again by itself, and how long it waits between tries.
#include <gtest/gtest.h>

#include <vector>

#include "base/reconnect_policy.h"

namespace trelk {
namespace {

TEST(ReconnectPolicy, OnlyADropThatNoOtherHostCausedIsRetried) {
    struct Case {
        // The result of the exchange that dropped the link. Only a session mismatch needs the
        // silence and the cycle to be told apart further.
        ResultCode result;
        std::uint32_t silence;  // [ms] before the reply that dropped the link
        std::uint16_t cycle;    // [ms]
        LinkDrop drop;
        bool retried;
    };
    // The pairs sit close to the limit on both sides: at a 10 ms cycle 74 ms is a session taken
    // and 75 ms a power cycle, while at 100 ms even 200 ms is still a session taken and 210 ms is
    // not.
    const std::vector<Case> cases = {
        {RESULT_OFFLINE, 2000, 10, LinkDrop::TIMED_OUT, true},
        {RESULT_SESSION_MISMATCH, 600, 10, LinkDrop::POWER_CYCLED, true},
        {RESULT_SESSION_MISMATCH, 75, 10, LinkDrop::POWER_CYCLED, true},
        {RESULT_SESSION_MISMATCH, 74, 10, LinkDrop::SESSION_TAKEN, false},
        {RESULT_SESSION_MISMATCH, 12, 10, LinkDrop::SESSION_TAKEN, false},
        // A long cycle period stretches the gap between two replies of one session.
        {RESULT_SESSION_MISMATCH, 200, 100, LinkDrop::SESSION_TAKEN, false},
        {RESULT_SESSION_MISMATCH, 210, 100, LinkDrop::POWER_CYCLED, true},
        {RESULT_CONTROLLER_ERROR, 10, 10, LinkDrop::FIRMWARE_REFUSED, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "result " << c.result << ", silence " << c.silence << " ms, cycle "
                                        << c.cycle << " ms");
        const LinkDrop drop = ClassifyLinkDrop(c.result, c.silence, c.cycle);
        EXPECT_EQ(drop, c.drop);
        // Takes the classified drop, not the expected one, so the two functions are checked as a
        // chain.
        EXPECT_EQ(ReconnectsAfter(drop), c.retried);
    }
}

TEST(ReconnectPolicy, AttemptsBackOffFromHalfASecondToFiveSeconds) {
    using Clock = ReconnectSchedule::Clock;
    using std::chrono::milliseconds;
    ReconnectSchedule schedule;
    // The schedule is given its times by the caller, so the test moves a made-up clock and never
    // sleeps.
    const Clock::time_point dropped{};
    EXPECT_FALSE(schedule.Active());
    schedule.Start(dropped);
    EXPECT_TRUE(schedule.Active());
    EXPECT_EQ(schedule.Attempt(), 1u);
    // The limit itself counts as due: 499 ms is too early, 500 ms is not.
    EXPECT_FALSE(schedule.Due(dropped + milliseconds(499)));
    EXPECT_TRUE(schedule.Due(dropped + milliseconds(500)));
    std::vector<long> waits;
    Clock::time_point now = dropped + milliseconds(500);
    // Each failure doubles the wait from 500 ms until the limit: 1000, 2000, 4000, then 5000
    // instead of 8000, and it stays there.
    for (int failure = 0; failure < 6; ++failure) {
        // The new wait runs from the time of the failure, not from the drop.
        schedule.Failed(now);
        waits.push_back(static_cast<long>(schedule.Wait().count()));
        EXPECT_FALSE(schedule.Due(now + schedule.Wait() - milliseconds(1)));
        now += schedule.Wait();
        EXPECT_TRUE(schedule.Due(now));
    }
    EXPECT_EQ(waits, (std::vector<long>{1000, 2000, 4000, 5000, 5000, 5000}));
    // The first attempt plus one for each of the six failures.
    EXPECT_EQ(schedule.Attempt(), 7u);
    // A new drop starts again from half a second.
    schedule.Start(now);
    EXPECT_EQ(schedule.Attempt(), 1u);
    EXPECT_EQ(schedule.Wait(), milliseconds(500));
    schedule.Stop();
    EXPECT_FALSE(schedule.Active());
    // Once stopped, no length of time makes an attempt due.
    EXPECT_FALSE(schedule.Due(now + milliseconds(100000)));
}

}  // namespace
}  // namespace trelk
