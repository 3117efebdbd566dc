// The simulated servo axes: a DAC axis with a servo filter follows its profile
// through a PID loop and a load, settles, trips its following-error limit when
// the filter is wrong, and does the same thing every time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "sim/motion.h"
#include "sim/protocol.h"
#include "sim/simulator.h"
#include "sim/wire.h"
#include "tests/sim/sim_client.h"

namespace trelk::sim::test {
namespace {

namespace p = protocol;
using std::chrono::milliseconds;

constexpr std::uint32_t SESSION = 0x5E27;
constexpr int A = 3;
constexpr float COUNTS_PER_UNIT = 100.0f;
constexpr std::int32_t FOLLOW_ERROR_LIMIT = 100;  // counts

struct Filter {
    std::int32_t p, i, d, deadband, integratorLimit, offset, velocityFeedForward, lowPass;
};
// The example configuration's A axis: tuned for the default load.
constexpr Filter TUNED{16000, 0, 7500, 0, 0, 0, 5243, 64};
constexpr Filter ALL_ZERO{0, 0, 0, 0, 0, 0, 0, 0};

template <class Condition>
bool Eventually(Condition condition, milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

class ServoAxes : public testing::Test {
protected:
    // A configured with the given output type and filter, session open, armed.
    void StartArmed(const Filter& filter, std::int32_t outputType = p::axis_record::OUTPUT_DAC) {
        simulator = std::make_unique<Simulator>();
        ASSERT_TRUE(simulator->Start());
        Bytes axis(80, 0);
        wire::StoreI32(axis, p::axis_record::CONTROL_OUTPUT_TYPE, outputType);
        wire::StoreF32(axis, p::axis_record::COUNTS_PER_UNIT, COUNTS_PER_UNIT);
        wire::StoreI32(axis, p::axis_record::SOFT_LIMIT_HI, 0x7FFFFFFF);
        wire::StoreI32(axis, p::axis_record::SOFT_LIMIT_LO, static_cast<std::int32_t>(0x80000000u));
        wire::StoreI32(axis, p::axis_record::MAX_ERROR_F, FOLLOW_ERROR_LIMIT);
        Bytes pid(76, 0);
        const std::int32_t words[] = {filter.p,      filter.i,      filter.d,
                                      filter.deadband, filter.integratorLimit, filter.offset,
                                      filter.velocityFeedForward, filter.lowPass};
        for (std::size_t k = 0; k < 8; ++k) wire::StoreI32(pid, k * 4, words[k]);
        wire::StoreI32(pid, p::pid_record::MAX_ERROR_F, FOLLOW_ERROR_LIMIT);
        ASSERT_EQ(ReplyCode(*host.Exchange(AxisConfigRequest(A, axis))), p::code::AXIS_CONFIG | p::ACK_FLAG);
        ASSERT_EQ(ReplyCode(*host.Exchange(PidConfigRequest(A, pid))), p::code::PID_CONFIG | p::ACK_FLAG);
        host.Send(SessionOpen(SESSION, 10));
        ASSERT_EQ(ReplyCode(*host.Exchange(ArmRequest(true, SESSION))), p::code::ARM | p::ACK_FLAG);
    }
    // Moves A (units, units/s, units/s^2) and records `periods` servo periods from the move on,
    // keeping the watchdog fed every `look` while it waits. A trace ends early when the
    // controller has disarmed and the axis stands still.
    std::vector<ServoSample> MoveAndTrace(float target, float speed, float acceleration, std::size_t periods,
                                          milliseconds look = milliseconds(10)) {
        simulator->RecordServoTrace(A, periods);
        EXPECT_EQ(ReplyCode(*host.Exchange(MoveRequest(A, p::move_request::ABSOLUTE, target, speed, acceleration, 1))),
                  p::code::MOVE | p::ACK_FLAG);
        const auto deadline = std::chrono::steady_clock::now() + milliseconds(periods) + milliseconds(3000);
        while (simulator->ServoTrace().size() < periods && std::chrono::steady_clock::now() < deadline) {
            if (!simulator->Armed() && !simulator->Moving(A)) break;
            host.Exchange(StatusRequest(0));
            std::this_thread::sleep_for(look);
        }
        std::vector<ServoSample> trace = simulator->ServoTrace();
        if (simulator->Armed()) {
            EXPECT_EQ(trace.size(), periods);
        }
        return trace;
    }
    Bytes Status() const {
        const std::optional<Reply> reply = host.Exchange(StatusRequest(0));
        return reply ? reply->bytes : Bytes{};
    }

    std::unique_ptr<Simulator> simulator;
    Client host;
};

// The first period in which the command stands on the target.
std::size_t ProfileEnd(const std::vector<ServoSample>& trace, double target) {
    for (std::size_t k = 0; k < trace.size(); ++k)
        if (trace[k].command == target) return k;
    return trace.size();
}

// slow: the servo loop in real time
TEST_F(ServoAxes, TunedAxisFollowsAShortMoveAndSettlesWithinFiftyMillisecondsWithLittleOvershoot) {
    // Bounds: following error within 10 counts while moving; in position (error within 1
    // count, and staying there) at most 50 ms after the profile ends; overshoot below 5 %
    // of the distance.
    struct Case {
        float target, speed, acceleration;
    };
    for (const Case& c : {Case{1.0f, 90.0f, 1000.0f}, Case{10.0f, 90.0f, 500.0f}, Case{-10.0f, 90.0f, 1000.0f}}) {
        SCOPED_TRACE(testing::Message() << "move to " << c.target << " at " << c.acceleration << " units/s^2");
        StartArmed(TUNED);
        ASSERT_TRUE(simulator->ServoAxis(A));
        const double target = c.target * COUNTS_PER_UNIT;
        const std::vector<ServoSample> trace = MoveAndTrace(c.target, c.speed, c.acceleration, 800);
        const std::size_t end = ProfileEnd(trace, target);
        ASSERT_LT(end + 50, trace.size());
        double worstWhileMoving = 0, overshoot = 0;
        for (std::size_t k = 0; k < trace.size(); ++k) {
            if (k <= end) worstWhileMoving = std::max(worstWhileMoving, std::fabs(trace[k].command - trace[k].position));
            overshoot = std::max(overshoot, (trace[k].position - target) * (target > 0 ? 1 : -1));
            if (k >= end + 50) {
                EXPECT_LE(std::abs(trace[k].followError), 1) << "not in position " << k - end << " ms after the profile";
            }
        }
        EXPECT_LE(worstWhileMoving, 10.0);
        EXPECT_LT(overshoot, 0.05 * std::fabs(target));
        // The loop acts: the load lags and leads its command, the drive output is not idle.
        EXPECT_GT(worstWhileMoving, 0.0);
        EXPECT_TRUE(std::any_of(trace.begin(), trace.end(), [](const ServoSample& s) { return s.output != 0; }));
        // In position: the motion bit is off, the status shows the target.
        const Bytes status = Status();
        EXPECT_EQ(wire::LoadU32(status, p::status_reply::STATUS_FLAGS) & (p::status_flag::MOTION_AXIS0 << A), 0u);
        EXPECT_NEAR(wire::LoadI32(status, p::status_reply::POSITION + 4 * A), target, 1);
        EXPECT_TRUE(simulator->Armed());
        simulator.reset();
    }
}

// slow: the servo loop in real time
TEST_F(ServoAxes, OffsetLeavesASteadyErrorThatTheIntegralTermTakesAwayWithinItsLimit) {
    // Offset 2000 steps at rest must be met by P: 16000 / 16 = 1000 steps per count, so
    // the load stands 2 counts beyond its command. The integral term takes the 2000 steps
    // over, but never more than MaxError_I.
    struct Case {
        const char* name;
        std::int32_t i, integratorLimit, steadyError;
    };
    for (const Case& c : {Case{"no integral term", 0, 0, -2}, Case{"integral term", 4000, 3000, 0},
                          Case{"integral term limited to 1000 steps", 4000, 1000, -1}}) {
        SCOPED_TRACE(c.name);
        Filter filter = TUNED;
        filter.offset = 2000;
        filter.i = c.i;
        filter.integratorLimit = c.integratorLimit;
        StartArmed(filter);
        const std::vector<ServoSample> trace = MoveAndTrace(1.0f, 90.0f, 1000.0f, 900);
        ASSERT_EQ(trace.size(), 900u);
        // The encoder reads whole counts: near the edge between two the loop hunts about
        // its rest, a count either way.
        double sum = 0;
        std::int32_t low = trace[800].followError, high = low;
        for (std::size_t k = 800; k < trace.size(); ++k) {
            sum += trace[k].followError;
            low = std::min(low, trace[k].followError);
            high = std::max(high, trace[k].followError);
        }
        EXPECT_NEAR(sum / 100, c.steadyError, 0.5) << "from " << low << " to " << high;
        EXPECT_LE(high - low, 2);
        // Standing off its target, the axis is taken as done at the latest 500 ms after the profile.
        EXPECT_FALSE(simulator->Moving(A));
        EXPECT_NEAR(wire::LoadI32(Status(), p::status_reply::FOLLOW_ERROR + 4 * A), c.steadyError, 1);
        simulator.reset();
    }
}

TEST_F(ServoAxes, FarTooMuchGainOrTheWrongSignTripsTheFollowingErrorLimitAndDisarms) {
    struct Case {
        const char* name;
        Filter filter;
        bool oscillates;
    };
    Filter hundredTimesP = TUNED;
    hundredTimesP.p *= 100;
    Filter wrongSign = TUNED;
    wrongSign.p = -wrongSign.p;
    for (const Case& c : {Case{"a hundred times the tuned P", hundredTimesP, true},
                          Case{"P of the wrong sign", wrongSign, false}}) {
        SCOPED_TRACE(c.name);
        StartArmed(c.filter);
        const std::vector<ServoSample> trace = MoveAndTrace(1.0f, 90.0f, 1000.0f, 3000);
        ASSERT_TRUE(Eventually([&] { return !simulator->Armed(); }, milliseconds(3000)));
        // The error grew past the limit: oscillating about the command, or running away from it.
        std::size_t trip = 0;
        while (trip < trace.size() && std::abs(trace[trip].followError) <= FOLLOW_ERROR_LIMIT) ++trip;
        ASSERT_LT(trip, trace.size()) << "no period shows the error beyond the limit";
        int signChanges = 0;
        for (std::size_t k = 1; k <= trip; ++k)
            if ((trace[k].followError > 0) != (trace[k - 1].followError > 0) && trace[k].followError != 0) ++signChanges;
        if (c.oscillates) {
            EXPECT_GE(signChanges, 6);
        } else {
            EXPECT_LT(trip, 200u) << "a runaway trips at once";
        }
        const Bytes status = Status();
        EXPECT_EQ(wire::LoadU16(status, p::status_reply::ARMED), 0);
        EXPECT_NE(wire::LoadU32(status, p::status_reply::STATUS_FLAGS) & (p::status_flag::FOLLOW_ERROR_AXIS0 << A), 0u);
        // The drive is off from the period after the trip: the load coasts to a stop and
        // nothing drives it. (The period that tripped still shows the output it computed;
        // a load that stands at once records no period after it.)
        ASSERT_TRUE(Eventually([&] { return !simulator->Moving(A); }, milliseconds(3000)));
        const std::vector<ServoSample> recorded = simulator->ServoTrace();
        for (std::size_t k = trip + 1; k < recorded.size(); ++k) EXPECT_EQ(recorded[k].output, 0) << "period " << k;
        simulator.reset();
    }
}

TEST_F(ServoAxes, DisarmMidMoveEndsTheMotionWhetherTheLoadCoastsOrStandsStill) {
    // The tuned axis is moving when the drive goes off and coasts to a stop; with a
    // deadband wider than the move the filter never drove the load, which stands still.
    Filter wideDeadband = TUNED;
    wideDeadband.deadband = 1000;
    for (const Filter& filter : {TUNED, wideDeadband}) {
        SCOPED_TRACE(testing::Message() << "deadband " << filter.deadband);
        StartArmed(filter);
        ASSERT_EQ(ReplyCode(*host.Exchange(MoveRequest(A, p::move_request::ABSOLUTE, 5.0f, 20.0f, 1000.0f, 1))),
                  p::code::MOVE | p::ACK_FLAG);
        std::this_thread::sleep_for(milliseconds(50));
        ASSERT_TRUE(simulator->Moving(A));
        ASSERT_EQ(ReplyCode(*host.Exchange(ArmRequest(false, SESSION))), p::code::ARM | p::ACK_FLAG);
        EXPECT_TRUE(Eventually([&] { return !simulator->Moving(A); }, milliseconds(1000)));
        const Bytes status = Status();
        EXPECT_EQ(wire::LoadU32(status, p::status_reply::STATUS_FLAGS) & (p::status_flag::MOTION_AXIS0 << A), 0u);
        EXPECT_EQ(wire::LoadU16(status, p::status_reply::ARMED), 0);
        simulator.reset();
    }
}

TEST_F(ServoAxes, AllZeroFilterAndStepperAxesFollowTheProfileExactly) {
    struct Case {
        const char* name;
        Filter filter;
        std::int32_t outputType;
    };
    for (const Case& c : {Case{"DAC axis with an all-zero filter", ALL_ZERO, p::axis_record::OUTPUT_DAC},
                          Case{"stepper axis with a tuned filter", TUNED, 1}}) {
        SCOPED_TRACE(c.name);
        StartArmed(c.filter, c.outputType);
        EXPECT_FALSE(simulator->ServoAxis(A));
        const std::vector<ServoSample> trace = MoveAndTrace(2.0f, 90.0f, 1000.0f, 80);  // the profile takes 90 periods
        // The profile alone, step for step.
        AxisMotion profile;
        profile.MoveTo(200.0, 90.0 * COUNTS_PER_UNIT, 1000.0 * COUNTS_PER_UNIT);
        const HomeSwitch none;
        for (std::size_t k = 0; k < trace.size(); ++k) {
            profile.Step(none);
            ASSERT_EQ(trace[k].position, profile.Position()) << "period " << k;
            ASSERT_EQ(trace[k].command, trace[k].position) << "period " << k;
            ASSERT_EQ(trace[k].followError, 0) << "period " << k;
        }
        ASSERT_TRUE(Eventually([&] { return !simulator->Moving(A); }, milliseconds(2000)));
        EXPECT_EQ(simulator->Position(A), 200);
        simulator.reset();
    }
}

TEST_F(ServoAxes, TheSameSessionGivesTheSameTraceTwiceWhateverTheHostIsDoing) {
    // Once looked at every 20 ms on a quiet host, once every millisecond with four cores busy.
    StartArmed(TUNED);
    const std::vector<ServoSample> quiet = MoveAndTrace(5.0f, 90.0f, 800.0f, 400, milliseconds(20));
    simulator.reset();

    std::atomic<bool> busy{true};
    std::vector<std::thread> load;
    for (int k = 0; k < 4; ++k)
        load.emplace_back([&busy] {
            volatile double x = 1;
            while (busy.load(std::memory_order_relaxed)) x = x * 1.0000001 + 1e-9;
        });
    StartArmed(TUNED);
    const std::vector<ServoSample> loaded = MoveAndTrace(5.0f, 90.0f, 800.0f, 400, milliseconds(1));
    busy = false;
    for (std::thread& thread : load) thread.join();

    ASSERT_EQ(quiet.size(), loaded.size());
    for (std::size_t k = 0; k < quiet.size(); ++k) ASSERT_EQ(quiet[k], loaded[k]) << "period " << k;
    // A trace of a servo: not the profile itself.
    EXPECT_TRUE(std::any_of(quiet.begin(), quiet.end(), [](const ServoSample& s) { return s.followError != 0; }));
}

}  // namespace
}  // namespace trelk::sim::test
