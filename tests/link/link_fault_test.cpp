// The library against rehearsed link faults: a pulled cable longer than the link
// timeout, a power cycle of the controller, and a second controller on the
// network that a serial filter picks.
#include <algorithm>
#include <thread>

#include "sim/controller_group.h"
#include "sim/protocol.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/default_context.h"
#include "tests/support/private_network.h"

using namespace trelk;
using namespace trelk::test;
using std::chrono::milliseconds;

namespace {

namespace code = sim::protocol::code;

// In milliseconds. The first test's outage is worked out from it: 8 * 200 = 1600 ms, so changing
// it moves both together.
constexpr int LINK_TIMEOUT_MS = 200;

class LinkFaults : public LinkTest {
protected:
    // The data exchange every cycle period, as a cyclic caller runs it, until it
    // returns something other than RESULT_OK; RESULT_OK if that did not happen in time.
    static int32_t ExchangeUntilFailure(milliseconds timeout = milliseconds(5000)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // The deadline is checked between exchanges only, so a call that is under way can run past
        // it.
        while (std::chrono::steady_clock::now() < deadline) {
            const int32_t result = zelCmdDataExchange();
            if (result != RESULT_OK) return result;
            std::this_thread::sleep_for(milliseconds(10));
        }
        // The time ran out with every exchange good. Tests use this both ways: with 100 ms as a
        // check that the link holds, with the default 5 s as a wait for a drop that must come.
        return RESULT_OK;
    }

    // zelAPIConnect on every cycle while offline, as the test program does; its last result.
    static int32_t ConnectAgain(milliseconds timeout = milliseconds(5000)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        // Starts as a failure so that the loop makes its first attempt, and so that a deadline
        // already passed is not taken for a connection.
        int32_t result = RESULT_OFFLINE;
        while (result != RESULT_OK && std::chrono::steady_clock::now() < deadline) {
            result = zelAPIConnect("", 10, LINK_TIMEOUT_MS);
        }
        return result;
    }

    // Matches a notification's whole text, not a part of it: a changed prefix or full stop makes
    // it false.
    static bool Posted(const std::vector<std::string>& notifications, const std::string& text) {
        return std::find(notifications.begin(), notifications.end(), text) != notifications.end();
    }

    // Counts what the simulator received since the last ClearReceived. A test must clear after its
    // first connection, or that connection's download is counted too and 8 records become 16.
    void ExpectOneFullDownload() const {
        EXPECT_EQ(simulator->ReceivedWithCode(code::AXIS_CONFIG).size(), 8u);
        EXPECT_EQ(simulator->ReceivedWithCode(code::PID_CONFIG).size(), 8u);
        EXPECT_EQ(simulator->ReceivedWithCode(code::IO_CONFIG).size(), 1u);
        // The counts alone would pass with the wrong contents or with one axis sent twice, so each
        // axis's record is compared with the library's own configuration.
        for (int axis = 0; axis < AXIS_COUNT; ++axis)
            EXPECT_EQ(simulator->AxisConfigRecord(axis), WireImage(State().config.axisConfig[axis])) << "axis " << axis;
    }
};

// slow: sits out the link timeout
TEST_F(LinkFaults, CablePulledLongerThanTheLinkTimeoutTakesTheLinkDownAndTheNextConnectionDownloadsAgain) {
    StartSimulator();
    ASSERT_EQ(zelAPIConnect("", 10, LINK_TIMEOUT_MS), RESULT_OK) << JoinedNotifications();
    // Noted before the fault, to tell a new session from the old one resumed.
    const std::uint32_t firstSession = simulator->SessionId();
    ASSERT_EQ(ExchangeUntilFailure(milliseconds(100)), RESULT_OK);
    DrainNotifications();
    simulator->ClearReceived();

    // Long enough that the timeout surely comes while the cable is still out.
    simulator->PullCable(milliseconds(8 * LINK_TIMEOUT_MS));
    // The 5 s default outlasts the 1600 ms outage, so a link that never drops returns RESULT_OK
    // here and fails.
    EXPECT_EQ(ExchangeUntilFailure(), RESULT_OFFLINE);
    EXPECT_FALSE(State().link.online);
    // Drained once into a variable because two texts are looked for in the same batch.
    const std::vector<std::string> notifications = DrainNotifications();
    EXPECT_TRUE(Posted(notifications, "ERROR: Connection has timed out.")) << JoinedNotifications();
    EXPECT_TRUE(Posted(notifications, "TRELK is offline"));
    EXPECT_TRUE(simulator->Faults().Silent()) << "the link timed out only after the cable was back";

    // The cable is still out at this point, so the first attempts may fail; repeating them rides
    // out the rest of the outage.
    ASSERT_EQ(ConnectAgain(), RESULT_OK) << JoinedNotifications();
    EXPECT_FALSE(simulator->Faults().Silent());
    EXPECT_NE(simulator->SessionId(), 0u);
    EXPECT_NE(simulator->SessionId(), firstSession) << "the old session came back instead of a new one";
    ExpectOneFullDownload();
    EXPECT_EQ(ExchangeUntilFailure(milliseconds(100)), RESULT_OK);
}

TEST_F(LinkFaults, PowerCycleShorterThanTheLinkTimeoutShowsAsAnotherSessionAndTheNextConnectionDownloadsAgain) {
    StartSimulator();
    // The link timeout of 2000 ms is far longer than the 100 ms outage below. The controller is
    // back before it runs out, so the drop shows as a session mismatch and not as RESULT_OFFLINE.
    ASSERT_EQ(zelAPIConnect("", 10, 2000), RESULT_OK) << JoinedNotifications();
    ASSERT_EQ(ExchangeUntilFailure(milliseconds(100)), RESULT_OK);
    DrainNotifications();
    simulator->ClearReceived();

    simulator->PowerCycle(milliseconds(100));
    EXPECT_EQ(ExchangeUntilFailure(), RESULT_SESSION_MISMATCH);
    EXPECT_FALSE(State().link.online);
    EXPECT_TRUE(Posted(DrainNotifications(), "ERROR: Session ID Mismatch. Morvo Connection closed"));
    // Must be checked before connecting again. It shows that the records compared afterwards came
    // with the new connection.
    EXPECT_TRUE(simulator->AxisConfigRecord(0).empty()) << "the controller kept its configuration";

    ASSERT_EQ(ConnectAgain(), RESULT_OK) << JoinedNotifications();
    ExpectOneFullDownload();
}

struct SerialCase {
    const char* filter;
    const char* address;  // of the controller that must be picked
    const char* serial;   // as the library reports it
};

// Runs once for each SerialCase, with both controllers present each time.
class SecondController : public LinkTest, public testing::WithParamInterface<SerialCase> {};

TEST_P(SecondController, SerialFilterPicksThatController) {
    if (const char* why = trelk::test::SecondLoopbackSourceUnavailable()) GTEST_SKIP() << why;
    const SerialCase& c = GetParam();
    sim::Options first, second;
    // The two serials differ in their last digit only, so a filter that compared just the leading
    // digits could not tell the controllers apart.
    first.identity.serial = 0x00A1B2C3;
    second.address = "127.0.0.2";
    second.identity.serial = 0x00A1B2C4;
    sim::ControllerGroup group({first, second});
    ASSERT_TRUE(group.Start());

    ASSERT_EQ(zelAPIConnect(c.filter, 10, 2000), RESULT_OK) << JoinedNotifications();
    EXPECT_EQ(State().link.controllerAddress, c.address);
    char serial[16] = {};
    zelStatusGetSerial(serial);
    EXPECT_EQ(std::string(serial), c.serial);
    // Index 1 is the second entry given to the group, the one on 127.0.0.2. The address is made a
    // std::string because comparing two char pointers would not compare their text.
    sim::Simulator& picked = group[std::string(c.address) == "127.0.0.2" ? 1 : 0];
    sim::Simulator& other = group[std::string(c.address) == "127.0.0.2" ? 0 : 1];
    EXPECT_NE(picked.SessionId(), 0u);
    EXPECT_FALSE(picked.AxisConfigRecord(0).empty());
    // Session 0 means that no session was opened, so the library must not connect to both and then
    // drop one.
    EXPECT_EQ(other.SessionId(), 0u) << "the other controller was touched";
    EXPECT_TRUE(other.ReceivedWithCode(code::AXIS_CONFIG).empty());
    zelAPIDisconnect();
}

// The first filter is in upper case while the serial is reported in lower case, so letter case
// must not matter. Between them the cases pick each controller once.
INSTANTIATE_TEST_SUITE_P(TwoOnLoopback, SecondController,
                         testing::Values(SerialCase{"A1B2C4", "127.0.0.2", "a1b2c4"},
                                         SerialCase{"a1b2c3", "127.0.0.1", "a1b2c3"}));

}  // namespace
