// Two controllers driven from one process, each through a context of its own:
// each context connects by its serial filter, both arm, both move at the same time
// from two threads to different targets, and each reads its own positions; a
// context cannot take the controller another one holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TRELKMotionControlAPI.h"
#include "api/context_registry.h"
#include "sim/controller_group.h"
#include "tests/support/context_session.h"
#include "tests/support/notification_reader.h"
#include "tests/support/private_network.h"
#include "tests/support/short_waits.h"

using namespace trelk;
using trelk::test::Context;

namespace {

constexpr int AXIS_X = 0;
constexpr int MOVE_ABSOLUTE = 4;
constexpr double X_COUNTS_PER_UNIT = 100.0;  // of the configuration below
const char* const HELD_BY_ANOTHER =
    "ERROR: Connection Failed. TRELK with IP: 127.0.0.1 is held by another context of this process\n";

class Contexts : public testing::Test {
protected:
    void SetUp() override {
        if (const char* why = trelk::test::SecondLoopbackSourceUnavailable()) GTEST_SKIP() << why;
        sim::Options first, second;
        first.identity.serial = 0x00A1B2C3;
        second.address = "127.0.0.2";
        second.identity.serial = 0x00A1B2C4;
        group_ = std::make_unique<sim::ControllerGroup>(std::vector<sim::Options>{first, second});
        ASSERT_TRUE(group_->Start());
    }
    sim::Simulator& Controller(int index) { return (*group_)[static_cast<std::size_t>(index)]; }

    static void ConnectTo(Context& context, const char* serial) {
        ASSERT_EQ(zelxAPILoadXMLConfig(*context, TRELK_TEST_CONFIG), RESULT_OK) << context.Joined();
        ASSERT_EQ(zelxAPIConnect(*context, serial, 10, 2000), RESULT_OK) << context.Joined();
        context.Drain();
    }

    std::unique_ptr<sim::ControllerGroup> group_;
};

struct MoveRun {
    double target = 0.0;    // [units] of X
    double position = 0.0;  // as the context read it at the end
    std::int32_t sequence = 0;
    std::string failure;
};

// On its own thread: arm, move X to the target, exchange until the move is done, read the position.
void ArmAndMove(Context& context, std::int32_t sequenceId, MoveRun& run, std::atomic<int>& ready) {
    ready.fetch_add(1);
    while (ready.load() < 2) std::this_thread::yield();
    if (zelxCmdArm(*context, 7) != RESULT_OK || !context.ExchangeUntil([&] { return context.Armed(); })) {
        run.failure = "did not arm:" + context.Joined();
        return;
    }
    if (zelxCmdExecuteMove(*context, AXIS_X, run.target, 3000.0, 500.0, MOVE_ABSOLUTE, sequenceId) != RESULT_OK) {
        run.failure = "move refused:" + context.Joined();
        return;
    }
    const bool done = context.ExchangeUntil([&] {
        std::uint8_t finished = 0;
        return zelxStatusIsMotionDone(*context, AXIS_X, sequenceId, &finished) == RESULT_OK && finished == 1;
    });
    if (!done) run.failure = "move not done:" + context.Joined();
    zelxStatusGetAxisPosition(*context, AXIS_X, &run.position);
    zelxStatusGetMotionSequenceID(*context, AXIS_X, &run.sequence);
}

}  // namespace

TEST_F(Contexts, TwoContextsDriveTwoControllersAtOnceFromTwoThreads) {
    Context gantry, table;
    ConnectTo(gantry, "a1b2c4");
    ConnectTo(table, "A1B2C3");
    EXPECT_EQ(gantry.Serial(), "a1b2c4");
    EXPECT_EQ(table.Serial(), "a1b2c3");
    const std::uint32_t gantrySession = Controller(1).SessionId();
    const std::uint32_t tableSession = Controller(0).SessionId();
    EXPECT_NE(gantrySession, 0u);
    EXPECT_NE(tableSession, 0u);
    EXPECT_NE(gantrySession, tableSession);

    MoveRun gantryRun, tableRun;
    gantryRun.target = 12.5;
    tableRun.target = -7.25;
    std::atomic<int> ready{0};
    std::thread first([&] { ArmAndMove(gantry, 21, gantryRun, ready); });
    std::thread second([&] { ArmAndMove(table, 34, tableRun, ready); });
    first.join();
    second.join();
    EXPECT_EQ(gantryRun.failure, "");
    EXPECT_EQ(tableRun.failure, "");

    // Each context reads its own controller's status, and each controller got only its own move.
    EXPECT_NEAR(gantryRun.position, 12.5, 1e-9);
    EXPECT_NEAR(tableRun.position, -7.25, 1e-9);
    EXPECT_EQ(gantryRun.sequence, 21);
    EXPECT_EQ(tableRun.sequence, 34);
    EXPECT_EQ(Controller(1).Position(AXIS_X), std::lround(12.5 * X_COUNTS_PER_UNIT));
    EXPECT_EQ(Controller(0).Position(AXIS_X), std::lround(-7.25 * X_COUNTS_PER_UNIT));
    EXPECT_EQ(Controller(1).SequenceId(AXIS_X), 21);
    EXPECT_EQ(Controller(0).SequenceId(AXIS_X), 34);
    EXPECT_TRUE(Controller(0).Armed());
    EXPECT_TRUE(Controller(1).Armed());
    // Neither session was disturbed by the other.
    EXPECT_EQ(Controller(1).SessionId(), gantrySession);
    EXPECT_EQ(Controller(0).SessionId(), tableSession);
    // The default context took no part.
    std::uint8_t online = 1;
    zelStatusIsOnline(&online);
    EXPECT_EQ(online, 0);
}

TEST_F(Contexts, AControllerAnotherContextHoldsIsPassedOver) {
    Context holder, newcomer;
    ConnectTo(holder, "a1b2c3");
    const std::uint32_t session = Controller(0).SessionId();

    // By its serial: no other controller fits, so none is found, and the reason is posted.
    ASSERT_EQ(zelxAPILoadXMLConfig(*newcomer, TRELK_TEST_CONFIG), RESULT_OK);
    newcomer.Drain();
    EXPECT_EQ(zelxAPIConnect(*newcomer, "a1b2c3", 10, 2000), RESULT_OFFLINE);
    const std::vector<std::string> posted = newcomer.Drain();
    EXPECT_NE(std::find(posted.begin(), posted.end(), HELD_BY_ANOTHER), posted.end()) << newcomer.Joined();
    std::uint8_t online = 1;
    zelxStatusIsOnline(*newcomer, &online);
    EXPECT_EQ(online, 0);
    // The holder's session is untouched and goes on.
    EXPECT_EQ(Controller(0).SessionId(), session);
    EXPECT_TRUE(holder.ExchangeUntil([] { return true; })) << holder.Joined();
    EXPECT_EQ(holder.Serial(), "a1b2c3");

    // Any controller: the one held is passed over, the other one is taken.
    ASSERT_EQ(zelxAPIConnect(*newcomer, "", 10, 2000), RESULT_OK) << newcomer.Joined();
    EXPECT_EQ(newcomer.Serial(), "a1b2c4");
    EXPECT_EQ(Controller(0).SessionId(), session);

    // The default context is one of the process's contexts too.
    zelAPIInitialize();
    trelk::test::DrainNotifications();
    ASSERT_EQ(zelAPILoadXMLConfig(TRELK_TEST_CONFIG), RESULT_OK);
    EXPECT_EQ(zelAPIConnect("a1b2c3", 10, 2000), RESULT_OFFLINE);
    const std::vector<std::string> defaultPosted = trelk::test::DrainNotifications();
    EXPECT_NE(std::find(defaultPosted.begin(), defaultPosted.end(), HELD_BY_ANOTHER), defaultPosted.end());

    // Once the holder lets go, the controller can be taken.
    ASSERT_EQ(zelxAPIDisconnect(*holder), RESULT_OK);
    EXPECT_EQ(zelAPIConnect("a1b2c3", 10, 2000), RESULT_OK) << trelk::test::DrainNotifications().size();
    zelAPIInitialize();
}
