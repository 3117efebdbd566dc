// A servo axis whose filter runs away trips the simulated controller's
// following-error limit, and the library tells its caller why the drives went off.
#include <cstdlib>

#include "tests/support/controller_fixture.h"
#include "tests/support/default_context.h"

using namespace trelk;
using namespace trelk::test;

namespace {

constexpr std::uint32_t A = 3;
constexpr std::int32_t FOLLOW_ERROR_LIMIT = 100;  // counts

class ServoDisarmReport : public LinkTest {
protected:
    // Axis A drives a servo with the given proportional gain; the others are as filled.
    void ConfigureServoA(std::int32_t p) {
        AxisConfig& axis = State().config.axisConfig[A];
        axis.ControlOutputType = OUTPUT_DAC;
        axis.MaxError_F = FOLLOW_ERROR_LIMIT;
        PidConfig& pid = State().config.pidConfig[A];
        pid = PidConfig{};
        pid.P = p;
        pid.D = 7500;
        pid.VelFeedForward = 5243;
        pid.MaxError_F = FOLLOW_ERROR_LIMIT;
    }
};

TEST_F(ServoDisarmReport, RunawayAxisDisarmsTheControllerAndTheLibraryPostsTheFollowingErrorText) {
    ConfigureServoA(-16000);  // the wrong sign: the loop pushes the load away from its command
    StartSimulator();
    Connect();
    ASSERT_TRUE(simulator->ServoAxis(static_cast<int>(A)));
    Arm();
    ASSERT_EQ(zelCmdExecuteMove(A, 1.0, 600.0, 100.0, 4, 9), RESULT_OK) << JoinedNotifications();
    DrainNotifications();

    EXPECT_EQ(ExchangeUntil([] { return State().status.image.armed == 0; }), RESULT_CONTROLLER_ERROR);
    const std::vector<std::string> notifications = DrainNotifications();
    ASSERT_FALSE(notifications.empty());
    EXPECT_EQ(notifications.front(), "ERROR: Following Error Limit Exceeded on Axis 3. Servo Disarmed.");
    EXPECT_NE(State().status.image.statusFlags & (1u << (8 + A)), 0u);
    // The error that tripped the limit stays in the status after the drive went off.
    EXPECT_GT(std::abs(State().status.image.followError[A]), FOLLOW_ERROR_LIMIT);
    EXPECT_FALSE(simulator->Armed());
}

TEST_F(ServoDisarmReport, TunedAxisStaysArmedAndEndsItsMoveOnTheTarget) {
    ConfigureServoA(16000);
    StartSimulator();
    Connect();
    Arm();
    ASSERT_EQ(zelCmdExecuteMove(A, 1.0, 600.0, 100.0, 4, 9), RESULT_OK) << JoinedNotifications();
    std::uint8_t done = 0;
    EXPECT_EQ(ExchangeUntil([&] {
                  zelStatusIsMotionDone(A, 9, &done);
                  return done != 0;
              }),
              RESULT_OK)
        << JoinedNotifications();
    EXPECT_EQ(State().status.image.armed, 1);
    // Counts per unit of the filled configuration: 100 × (axis + 1).
    EXPECT_NEAR(State().status.image.position[A], 400, 1);
}

}  // namespace
