// The simulated axes: trapezoidal moves, cancel, refusals, homing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "sim/error_codes.h"
#include "sim/motion.h"
#include "sim/protocol.h"
#include "sim/simulator.h"
#include "sim/wire.h"
#include "tests/sim/sim_client.h"

namespace trelk::sim::test {
namespace {

namespace p = protocol;
using std::chrono::milliseconds;

// Runs the axis until it stands still; the number of steps it took.
int StepsUntilIdle(AxisMotion& axis, double* peakSpeed = nullptr) {
    HomeSwitch none;
    int steps = 0;
    // The cap ends the loop for a move that never settles, so such a move returns 100000 instead
    // of hanging the test. A caller that must tell the two apart checks InMotion() afterwards.
    while (axis.InMotion() && steps < 100000) {
        axis.Step(none);
        ++steps;
        // The magnitude is taken so that backward moves count too. The old value takes part in the
        // maximum, so the caller must set it to 0 first.
        if (peakSpeed) *peakSpeed = std::max(*peakSpeed, std::fabs(axis.Velocity()));
    }
    return steps;
}

TEST(AxisMotion, FollowsATrapezoidalOrTriangularProfileToTheTarget) {
    struct Case {
        double target, speed, acceleration, seconds, peak;
    };
    // At 10000 counts/s and 100000 counts/s^2 each ramp lasts 0.1 s and covers 500 counts, so 1000
    // counts just reaches full speed and takes 0.2 s. For 100 counts the peak is sqrt(100 *
    // 100000) = 3162.3.
    const Case cases[] = {
        {1000, 10000, 100000, 0.2, 10000},     // 0.1 s accelerating and braking, 0.1 s at speed
        {-1000, 10000, 100000, 0.2, 10000},    // the same backwards
        {100, 10000, 100000, 0.0632, 3162.3},  // too short to reach the speed: 2 * sqrt(d / a)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.target << " speed " << c.speed);
        AxisMotion axis;
        axis.MoveTo(c.target, c.speed, c.acceleration);
        double peak = 0;
        const int steps = StepsUntilIdle(axis, &peak);
        EXPECT_NEAR(steps * MOTION_STEP_SECONDS, c.seconds, 0.002);
        EXPECT_NEAR(peak, c.peak, 0.02 * c.peak);
        EXPECT_LE(peak, c.speed);
        // Compared exactly on purpose: the last step must land on the target itself, not merely
        // within rounding of it.
        EXPECT_EQ(axis.Position(), c.target);
    }
}

// However steep the acceleration (up to the largest a float carries, and beyond
// once a unit has many counts), a move runs at its speed and ends on its target:
// the braking speed must not cancel to 0 or overflow for a large acceleration.
TEST(AxisMotion, AMoveWithAnyFiniteAccelerationEndsOnItsTarget) {
    const double accelerations[] = {1e3,  1e6,  1e12, 1e15, 1e20, 1e25, 1e28,
                                    1e30, 3e38, static_cast<double>(std::numeric_limits<float>::max()),
                                    1e300, std::numeric_limits<double>::max()};
    struct Leg {
        double target, speed;
    };
    // The slowest pairing is 1e6 counts at 1e3 counts/s^2: it never reaches its speed and needs 2
    // * sqrt(1000) = 63.2 s of simulated time, which has to fit in the step cap of StepsUntilIdle.
    const Leg legs[] = {{1000, 10000}, {-250, 10000}, {3, 10000}, {1e6, 1e9}};
    for (const double acceleration : accelerations) {
        for (const Leg& leg : legs) {
            SCOPED_TRACE(testing::Message() << "acceleration " << acceleration << " counts/s^2, target "
                                            << leg.target << " at " << leg.speed << " counts/s");
            AxisMotion axis;
            axis.MoveTo(leg.target, leg.speed, acceleration);
            double peak = 0;
            const int steps = StepsUntilIdle(axis, &peak);
            // StepsUntilIdle also returns when it gives up at its cap, so the axis has to be asked
            // whether it really stopped.
            EXPECT_FALSE(axis.InMotion()) << "still running at " << axis.Position() << " after " << steps << " steps";
            EXPECT_EQ(axis.Position(), leg.target);
            EXPECT_EQ(axis.Velocity(), 0.0);
            EXPECT_LE(peak, leg.speed);
            // No slower than the profile allows: 2 * sqrt(d / a) for a move too short
            // to reach its speed, d / v + v / a for a longer one; a step more at the end.
            const double distance = std::fabs(leg.target);
            // With 1000 counts at 10000 counts/s, an acceleration of 1e3 gives 1e6 < 1e8, the
            // short form, 2 s; 1e6 gives 1e9, the long form, 0.1 + 0.01 = 0.11 s. For the largest
            // double the product overflows to infinity, which still picks the long form, where v /
            // a vanishes.
            const double profile = distance * acceleration < leg.speed * leg.speed
                                       ? 2 * std::sqrt(distance / acceleration)
                                       : distance / leg.speed + leg.speed / acceleration;
            EXPECT_LE(steps * MOTION_STEP_SECONDS, profile * 1.05 + 2 * MOTION_STEP_SECONDS);
        }
    }
}

TEST(AxisMotion, StopBrakesAtTheMoveAccelerationAndStaysWhereItStopped) {
    AxisMotion axis;
    axis.MoveTo(1e6, 10000, 100000);
    HomeSwitch none;
    for (int i = 0; i < 150; ++i) axis.Step(none);  // at full speed by now
    // Taken before Stop(), so the difference measured below is the braking distance alone: 10000^2
    // / (2 * 100000) = 500 counts, covered in 10000 / 100000 = 0.1 s.
    const double braking = axis.Position();
    axis.Stop();
    const int steps = StepsUntilIdle(axis);
    EXPECT_NEAR(steps * MOTION_STEP_SECONDS, 0.1, 0.003);
    EXPECT_NEAR(axis.Position() - braking, 500, 15);  // v^2 / 2a
    // Stopping must also pull the target back to the resting place; the old one at 1e6 would
    // otherwise still stand as the goal.
    EXPECT_EQ(axis.Target(), axis.Position());
}

// Each test gets its own simulator and UDP client, with axis 0 configured, a session open and the
// controller armed. Tests act through datagrams or directly on the simulator object, and read
// results from the status image or from that object.
class SimulatedAxes : public testing::Test {
protected:
    static constexpr std::uint32_t SESSION = 0x51;

    void SetUp() override {
        ASSERT_TRUE(sim.Start());
        // Axis 0: 100 counts per unit, soft limits at -500 and 500 counts, following-error limit 50.
        Bytes record(80, 0);
        // Only axis 0 gets a record. The others keep the simulator's defaults, where one unit is
        // one count, as the homing test shows when 7.0 ends as position 7.
        wire::StoreF32(record, 48, 100.0f);
        wire::StoreI32(record, 64, 500);
        wire::StoreI32(record, 68, -500);
        wire::StoreI32(record, 76, 50);
        ASSERT_EQ(ReplyCode(*client.Exchange(AxisConfigRequest(0, record))), p::code::AXIS_CONFIG | p::ACK_FLAG);
        // Sent without reading an answer: the next datagram received is taken as the reply to the
        // arm request, which must carry the id of the session opened here.
        client.Send(SessionOpen(SESSION, 10));
        ASSERT_EQ(ReplyCode(*client.Exchange(ArmRequest(true, SESSION))), p::code::ARM | p::ACK_FLAG);
    }

    Bytes Status() {
        auto reply = client.Exchange(StatusRequest(0));
        EXPECT_TRUE(reply);
        // Without a reply the failure is already recorded, and the zero-filled image keeps the
        // fixed-offset reads of the callers inside the buffer.
        return reply ? reply->bytes : Bytes(404, 0);
    }

    // Positions are consecutive 32-bit counts from offset 76, so axis 3 is read at 88.
    static std::int32_t PositionOf(const Bytes& image, int axis) { return wire::LoadI32(image, 76 + 4 * static_cast<std::size_t>(axis)); }
    // The motion flags are bits 16 and up of this word, one per axis: axis 3 is bit 19. The same
    // word carries the following-error flags from bit 8 and the soft-limit flags from bit 24.
    static bool MovingIn(const Bytes& image, int axis) { return wire::LoadU32(image, 324) & (1u << (16 + axis)); }

    // Polls the status until `done` holds or the deadline passes.
    template <typename Done>
    bool PollStatus(Done done, milliseconds deadline = milliseconds(5000)) {
        const auto until = std::chrono::steady_clock::now() + deadline;
        while (std::chrono::steady_clock::now() < until) {
            if (done(Status())) return true;
            std::this_thread::sleep_for(milliseconds(2));
        }
        return false;
    }

    // This member hides the free function Command(code, size) inside the fixture, which is why
    // tests build raw datagrams with test::Command. If no reply arrives, the failure is recorded
    // and an empty Reply is returned.
    Reply Command(const Bytes& datagram) {
        auto reply = client.Exchange(datagram);
        EXPECT_TRUE(reply);
        return reply.value_or(Reply{});
    }

    Simulator sim;
    Client client;
};

TEST_F(SimulatedAxes, AMoveReachesItsTargetInCountsWithItsSequenceId) {
    // 4 units = 400 counts at 20 units/s and 200 units/s^2: about 0.3 s.
    ASSERT_EQ(ReplyCode(Command(MoveRequest(0, 4, 4.0f, 20.0f, 200.0f, 99))), p::code::MOVE | p::ACK_FLAG);
    bool sawMotion = false;
    ASSERT_TRUE(PollStatus([&](const Bytes& image) {
        sawMotion = sawMotion || MovingIn(image, 0);
        // Both halves are needed: the axis also stands still before it starts, and it may show 400
        // while the motion flag is still set.
        return PositionOf(image, 0) == 400 && !MovingIn(image, 0);
    })) << "position " << sim.Position(0);
    EXPECT_TRUE(sawMotion);
    const Bytes image = Status();
    EXPECT_EQ(wire::LoadI32(image, 12), 99);

    // A relative move adds to where the axis stands.
    ASSERT_EQ(ReplyCode(Command(MoveRequest(0, 2, -1.5f, 20.0f, 200.0f, 100))), p::code::MOVE | p::ACK_FLAG);
    // 400 counts minus 1.5 units of 100 counts gives 250; an absolute move would have ended at
    // -150.
    ASSERT_TRUE(PollStatus([&](const Bytes& status) { return PositionOf(status, 0) == 250 && !MovingIn(status, 0); }));
    EXPECT_EQ(wire::LoadI32(Status(), 12), 100);
}

TEST_F(SimulatedAxes, RefusesMovesARealControllerWouldRefuse) {
    // The second argument selects the low switch, the third makes it active. Axis 1 stands at 0,
    // so a target of -1 heads into the switch and +1 away from it.
    sim.SetLimitSwitch(1, true, true);
    struct Case {
        const char* what;
        Bytes datagram;
        std::uint32_t error;
    };
    const Case cases[] = {
        {"axis 8", MoveRequest(8, 4, 1, 10, 100, 1), error::BAD_AXIS},
        {"towards an active low limit switch", MoveRequest(1, 4, -1, 10, 100, 1), error::LIMIT_SWITCH},
        {"move type 3", MoveRequest(0, 3, 1, 10, 100, 1), error::BAD_MOVE_TYPE},
        {"speed 0", MoveRequest(0, 4, 1, 0, 100, 1), error::BAD_MOTION_PARAMETER},
        {"negative acceleration", MoveRequest(0, 4, 1, 10, -100, 1), error::BAD_MOTION_PARAMETER},
        {"position not a number", MoveRequest(0, 4, std::nanf(""), 10, 100, 1), error::BAD_MOTION_PARAMETER},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Reply reply = Command(c.datagram);
        // A refusal echoes the move's code with the refused flags in place of the acknowledge
        // flag; the reason travels separately as the error code.
        EXPECT_EQ(ReplyCode(reply), p::code::MOVE | p::REFUSED_FLAGS);
        EXPECT_EQ(ErrorCode(reply), c.error);
    }
    EXPECT_EQ(ReplyCode(Command(MoveRequest(1, 4, 1, 10, 100, 1))), p::code::MOVE | p::ACK_FLAG)
        << "moving away from the active switch is allowed";
    ASSERT_EQ(ReplyCode(Command(ArmRequest(false, 0))), p::code::ARM | p::ACK_FLAG);
    EXPECT_EQ(ErrorCode(Command(MoveRequest(0, 4, 1, 10, 100, 1))), error::NOT_ARMED);
    EXPECT_FALSE(sim.Moving(0)) << "disarming stops every axis";
}

// A jog is a move to a distant target: the controller runs it up to the soft limit.
// slow: a move of the simulated axis in real time
TEST_F(SimulatedAxes, AMoveBeyondASoftLimitRunsUpToTheLimitAndStopsThere) {
    static constexpr std::uint32_t AT_SOFT_LIMIT_AXIS0 = 1u << 24;
    auto atLimit = [](const Bytes& image) { return (wire::LoadU32(image, 324) & AT_SOFT_LIMIT_AXIS0) != 0; };
    // The order matters, since each move starts where the last one stopped. 5.01 units is 501
    // counts and is cut to 500; from there -10.5 units aims at -550 and is cut to -500. A target
    // of exactly 500 is reached normally and raises no flag.
    const struct {
        const char* what;
        Bytes datagram;
        std::int32_t stop;
        bool atLimit;
    } moves[] = {
        {"beyond the high limit", MoveRequest(0, 4, 5.01f, 20, 200, 1), 500, true},
        {"relative, beyond the low limit", MoveRequest(0, 2, -10.5f, 20, 200, 2), -500, true},
        {"the limit itself", MoveRequest(0, 4, 5.0f, 20, 200, 3), 500, false},
        {"inside", MoveRequest(0, 4, 1.0f, 20, 200, 4), 100, false},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.what);
        ASSERT_EQ(ReplyCode(Command(move.datagram)), p::code::MOVE | p::ACK_FLAG);
        // From the third move on this also proves that a new move clears the flag, because the
        // second one ended with it set.
        EXPECT_FALSE(atLimit(Status())) << "shown before the limit was reached";
        ASSERT_TRUE(PollStatus([&](const Bytes& image) { return !MovingIn(image, 0); }));
        const Bytes image = Status();
        EXPECT_EQ(PositionOf(image, 0), move.stop);
        EXPECT_EQ(atLimit(image), move.atLimit);
        EXPECT_EQ(sim.AtSoftLimit(0), move.atLimit);
    }
}

TEST_F(SimulatedAxes, RefusalOfMovesBeyondASoftLimitIsAnOption) {
    // The client sends to one fixed command port, so the fixture's simulator has to give it up
    // before the second one starts. The new simulator knows nothing of SetUp, hence the
    // configuration, session and arming are repeated.
    sim.Stop();
    Options options;
    options.softLimitRefusal = true;
    Simulator refusing(options);
    ASSERT_TRUE(refusing.Start());
    Bytes record(80, 0);
    wire::StoreF32(record, 48, 100.0f);
    wire::StoreI32(record, 64, 500);
    wire::StoreI32(record, 68, -500);
    ASSERT_EQ(ReplyCode(Command(AxisConfigRequest(0, record))), p::code::AXIS_CONFIG | p::ACK_FLAG);
    client.Send(SessionOpen(SESSION, 10));
    ASSERT_EQ(ReplyCode(Command(ArmRequest(true, SESSION))), p::code::ARM | p::ACK_FLAG);
    // The axis stands at 0, so these aim at 501 and -550 counts. With the option set they are
    // refused outright instead of being cut to the limit.
    for (const Bytes& beyond : {MoveRequest(0, 4, 5.01f, 10, 100, 1), MoveRequest(0, 2, -5.5f, 10, 100, 1)}) {
        const Reply reply = Command(beyond);
        EXPECT_EQ(ReplyCode(reply), p::code::MOVE | p::REFUSED_FLAGS);
        EXPECT_EQ(ErrorCode(reply), error::SOFT_LIMIT);
    }
    EXPECT_FALSE(refusing.Moving(0));
    EXPECT_EQ(ReplyCode(Command(MoveRequest(0, 4, 5.0f, 10, 100, 1))), p::code::MOVE | p::ACK_FLAG)
        << "the soft limit itself is inside";
}

TEST_F(SimulatedAxes, CancelBrakesToAStopShortOfTheTarget) {
    ASSERT_EQ(ReplyCode(Command(MoveRequest(2, 4, 100000, 1000, 5000, 90))), p::code::MOVE | p::ACK_FLAG);
    // At 1000 counts/s and 5000 counts/s^2 the ramp covers 100 counts, so beyond 200 the axis runs
    // at full speed and the cancel has a real braking phase to show.
    ASSERT_TRUE(PollStatus([&](const Bytes& image) { return PositionOf(image, 2) > 200; }));
    Bytes cancel = test::Command(p::code::CANCEL, 32);
    wire::StoreU32(cancel, 8, 2);
    ASSERT_EQ(ReplyCode(Command(cancel)), p::code::CANCEL | p::ACK_FLAG);
    ASSERT_TRUE(PollStatus([&](const Bytes& image) { return !MovingIn(image, 2); }));
    // Read only after the motion flag has dropped; while the axis moves, this value and the one in
    // a later status image could differ.
    const std::int32_t stopped = sim.Position(2);
    EXPECT_GT(stopped, 200);
    EXPECT_LT(stopped, 100000);
    EXPECT_EQ(PositionOf(Status(), 2), stopped);
}

TEST_F(SimulatedAxes, RunningIntoALimitSwitchOrPastTheFollowingErrorLimitDisarms) {
    ASSERT_EQ(ReplyCode(Command(MoveRequest(3, 4, 100000, 1000, 5000, 1))), p::code::MOVE | p::ACK_FLAG);
    ASSERT_TRUE(PollStatus([&](const Bytes& image) { return MovingIn(image, 3); }));
    sim.SetLimitSwitch(3, false, true);
    Bytes image = Status();
    EXPECT_EQ(wire::LoadU16(image, 8), 0);
    // Compared as a whole word, so the flag of the high switch on axis 3, bit 11, must be the only
    // one set.
    EXPECT_EQ(wire::LoadU32(image, 328), 1u << (8 + 3));
    EXPECT_FALSE(MovingIn(image, 3));

    // Released before arming again, so that the next disarm can come only from the following
    // error.
    sim.SetLimitSwitch(3, false, false);
    ASSERT_EQ(ReplyCode(Command(ArmRequest(true, SESSION))), p::code::ARM | p::ACK_FLAG);
    sim.SetFollowError(0, 50);
    EXPECT_TRUE(sim.Armed()) << "at the limit is not beyond it";
    // The limit set in SetUp is 50 and applies to the magnitude: 50 is still allowed, -51 trips
    // it.
    sim.SetFollowError(0, -51);
    image = Status();
    EXPECT_EQ(wire::LoadU16(image, 8), 0);
    EXPECT_EQ(wire::LoadU32(image, 324), 1u << 8);
}

// The axis is a single byte at offset 24 here, unlike the cancel and home-in-place requests, which
// carry it as a 32-bit word at offset 8.
Bytes HomingRequest(int axis, float position, float speed, float acceleration, std::uint32_t mode) {
    Bytes bytes = test::Command(p::code::HOMING, 32);
    wire::StoreF32(bytes, 8, position);
    wire::StoreF32(bytes, 12, speed);
    wire::StoreF32(bytes, 16, acceleration);
    wire::StoreU32(bytes, 20, mode);
    bytes[24] = static_cast<std::uint8_t>(axis);
    return bytes;
}

TEST_F(SimulatedAxes, HomingRunsToTheSwitchOrIndexAndTakesTheHomePosition) {
    struct Case {
        const char* what;
        int axis;
        std::uint32_t mode;
        std::int32_t switchAt;
    };
    const Case cases[] = {
        {"sensor forward", 1, 20, 300},
        {"sensor reverse", 2, 532, -300},
        {"sensor and index", 3, 1044, 300},
        {"index only, reverse", 4, 1576, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A switchAt of 0 means that no switch is placed, so that case has to find home by the
        // index alone.
        if (c.switchAt != 0) sim.SetHomeSwitchPosition(c.axis, c.switchAt);
        // The start at 10 differs from the home position 7, so an axis that never homed cannot
        // pass the final check.
        sim.SetPosition(c.axis, 10);
        const Reply ack = Command(HomingRequest(c.axis, 7.0f, 3000.0f, 30000.0f, c.mode));
        ASSERT_EQ(ReplyCode(ack), p::code::HOMING | p::ACK_FLAG) << ErrorCode(ack);
        ASSERT_TRUE(PollStatus([&](const Bytes& image) {
            // Bit 8 + axis of this word reports that home was found, bit 9 for axis 1. The axis
            // must also have come to rest before its position is compared.
            return (wire::LoadU16(image, 336) & (1u << (8 + c.axis))) && !MovingIn(image, c.axis);
        }));
        EXPECT_EQ(sim.Position(c.axis), 7);
    }

    sim.SetHomeSwitch(5, true);
    EXPECT_EQ(ErrorCode(Command(HomingRequest(5, 0, 10, 100, 20))), error::ON_HOME_SWITCH);
    EXPECT_EQ(ErrorCode(Command(HomingRequest(5, 0, 10, 100, 40))), error::BAD_HOMING_MODE) << "no sensor and no index";
    EXPECT_EQ(ErrorCode(Command(HomingRequest(9, 0, 10, 100, 20))), error::BAD_AXIS);

    // Home in place: position and home found at once, without an answer.
    Bytes inPlace = test::Command(p::code::HOME_IN_PLACE, 32);
    wire::StoreU32(inPlace, 8, 6);
    wire::StoreF32(inPlace, 12, -12.0f);
    client.Send(inPlace);
    // With no reply to wait for, this holds the test until the simulator has handled the datagram;
    // reading its state earlier would be a race.
    ASSERT_TRUE(sim.WaitForCode(p::code::HOME_IN_PLACE, 1, milliseconds(2000)));
    EXPECT_EQ(sim.Position(6), -12);
    EXPECT_TRUE(sim.HomeFound(6));
    EXPECT_FALSE(client.Receive(milliseconds(20)));
}

TEST_F(SimulatedAxes, ClearsZeroPositionsAndEncoderCounts) {
    // Both values start nonzero, so the zeros read at the end can only come from the two clears.
    sim.SetPosition(4, 1234);
    sim.SetEncoderCount(9, 777);
    // These requests carry the axis or encoder number in the code itself, added to the base code,
    // so the datagram has no field for it.
    client.Send(test::Command(p::code::CLEAR_POSITION + 4, 12));
    client.Send(test::Command(p::code::CLEAR_ENCODER + 9, 12));
    // Waits for the later of the two datagrams, so that the status requested next is taken after
    // the clears.
    ASSERT_TRUE(sim.WaitForCode(p::code::CLEAR_ENCODER + 9, 1, milliseconds(2000)));
    const Bytes image = Status();
    EXPECT_EQ(PositionOf(image, 4), 0);
    EXPECT_EQ(wire::LoadI32(image, 152 + 9 * 4), 0);
}

}  // namespace
}  // namespace trelk::sim::test
