// The cyclic status exchange. The simulated controller carries the session and the
// commands; the status replies are made by the test, so that exactly the replies a
// case needs are waiting when the exchange runs.
#include "base/millisecond_clock.h"
#include "link/data_exchange.h"
#include "sim/protocol.h"
#include "sim/wire.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/default_context.h"
#include "tests/support/private_network.h"
#include "tests/support/status_peer.h"

using namespace trelk;
using namespace trelk::test;

namespace {
// Compared as part of whole notification lists, so the two spaces after "unexpectedly." and the
// missing final newline both count.
const std::string UNEXPECTED =
    "ERROR: Disarmed Drives unexpectedly.  Please do not run any other software on this computer while Daro is "
    "controlling the mill";
}

// Each test starts connected, with a link that stays silent until the test queues a reply through
// the peer. Since nothing else answers the status request, the number, order and content of the
// waiting datagrams are fixed before zelCmdDataExchange runs.
class DataExchange : public LinkTest {
protected:
    // The order matters: the simulator must run before Connect can succeed, and status replies are
    // cut off only once the connection stands.
    void SetUp() override {
        LinkTest::SetUp();
        StartSimulator();
        Connect();
        simulator->DropNth(0xA033, 0);  // status replies come from the peer below
        ASSERT_TRUE(peer.bound());
    }
    // Commits an armed status so that the next disarmed one is a transition. The
    // connection's download disarmed, which marks the next transition as requested.
    void CommitArmed() {
        // Left set, this flag would make the next disarm count as asked for, and the tests that
        // expect the unexpected-disarm text would find an empty list.
        State().status.disarmRequested = false;
        StatusImage armed = StatusPeer::Reply();
        armed.armed = 1;
        peer.Send(armed);
        ASSERT_EQ(zelCmdDataExchange(), RESULT_OK);
        ASSERT_NE(State().status.image.armed, 0);
        // Clears what connecting and arming may have posted, so that a later list comparison sees
        // only the texts of the disarm.
        DrainNotifications();
    }
    StatusPeer peer;
};

// The pairs 0,9 and 12,1 both select bit 9 and 14,7 selects bit 31, so three calls leave two bits
// set in the word at offset 8: 0x80000200. No reply is queued here, which shows that an exchange
// without an answer still returns RESULT_OK while the link is not overdue.
TEST_F(DataExchange, RequestCarriesTheOutputMaskAndItsFixedWords) {
    zelCmdSetDigitalOutput(0, 9, 1);
    zelCmdSetDigitalOutput(12, 1, 1);  // the same output
    zelCmdSetDigitalOutput(14, 7, 1);
    ASSERT_EQ(zelCmdDataExchange(), RESULT_OK);
    // The request reaches the simulator as a datagram, so it may be recorded only after the
    // exchange has returned; reading the list without this wait would be a race.
    ASSERT_TRUE(simulator->WaitForCode(0xA033, 1, std::chrono::seconds(2)));
    const std::vector<std::uint8_t> request = simulator->ReceivedWithCode(0xA033).back().bytes;
    ASSERT_EQ(request.size(), 156u);
    EXPECT_EQ(Word(request, 0), 0xAFFCDCB5u);
    EXPECT_EQ(Word(request, 8), (1u << 9) | (1u << 31));
    EXPECT_EQ(Word(request, 72), 0u);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Half(request, 76 + 2 * i), 0xFFFF);
    EXPECT_EQ(Word(request, 152), 0u);
}

// One call has to empty the queue. Position 109 proves that the newest reply was committed last;
// taken in reverse, the image would end at 100. The last step of 5 counts is just enough to be
// reported as moving.
TEST_F(DataExchange, TakesInEveryQueuedReplyInArrivalOrder) {
    for (std::int32_t position : {100, 104, 109}) {
        StatusImage reply = StatusPeer::Reply();
        reply.position[1] = position;
        reply.sequenceId[1] = position;
        peer.Send(reply);
    }
    EXPECT_EQ(zelCmdDataExchange(), RESULT_OK);
    EXPECT_EQ(State().status.image.position[1], 109);
    uint8_t moving = 0;
    zelStatusIsMoving(1, &moving);
    EXPECT_EQ(moving, 1);  // the last two: 104 -> 109
}

// Each row is judged against the row before it, so the order is part of the test: 0 to 4 is 4
// counts and still, 4 to 9 is 5 and moving, 9 to 5 is 4 backwards and still, 5 to -1 is 6
// backwards and moving. The last step, -1 to -2147483647, is a difference of -2147483646, which
// still fits in 32 signed bits.
TEST_F(DataExchange, MovingNeedsMoreThanFourCounts) {
    const struct {
        std::int32_t position;
        std::uint8_t moving;
    } steps[] = {{0, 0}, {4, 0}, {9, 1}, {9, 0}, {5, 0}, {-1, 1}, {-2147483647, 1}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.position);
        StatusImage reply = StatusPeer::Reply();
        reply.position[2] = step.position;
        peer.Send(reply);
        ASSERT_EQ(zelCmdDataExchange(), RESULT_OK);
        // Neither 0 nor 1, so a call that leaves the output unwritten fails the comparison below.
        uint8_t moving = 0xAA;
        ASSERT_EQ(zelStatusIsMoving(2, &moving), RESULT_OK);
        EXPECT_EQ(moving, step.moving);
    }
}

// The limit of 200 ms is approached from both sides, with 50 ms to spare each way. The first mark,
// 150 ms back, must stay under the limit even after the time the call itself takes; a slow host
// can only push the second one, 250 ms back, further over it.
TEST_F(DataExchange, LinkTimeoutBoundary) {
    ControllerState& state = State();
    state.link.linkTimeout = 200;
    peer.Send(StatusPeer::Reply());
    state.link.lastReplyTime = MillisecondClock(state) - 150;
    EXPECT_EQ(zelCmdDataExchange(), RESULT_OK);
    EXPECT_TRUE(state.link.online);

    // Late by more than the timeout: the link goes although a reply is queued.
    peer.Send(StatusPeer::Reply());
    state.link.lastReplyTime = MillisecondClock(state) - 250;
    EXPECT_EQ(zelCmdDataExchange(), RESULT_OFFLINE);
    EXPECT_FALSE(state.link.online);
    EXPECT_EQ(DrainNotifications(),
              (std::vector<std::string>{"ERROR: Connection has timed out.", "TRELK is offline"}));
}

TEST_F(DataExchange, ElapsedTimeIsUnsignedAcrossTheClockWrap) {
    ControllerState& state = State();
    state.link.linkTimeout = 1000;
    // Seen as almost 2^32 ms ago. A minute ahead, not a few milliseconds: on a slow
    // host (an emulator on a busy machine) the clock passed a nearer mark before the
    // exchange looked, and the reply then counted as just received.
    state.link.lastReplyTime = MillisecondClock(state) + 60000;
    // The unsigned difference is 2^32 - 60000 = 4294907296 ms, far above the limit of 1000. A
    // signed one would be -60000 and would keep the link online.
    EXPECT_EQ(zelCmdDataExchange(), RESULT_OFFLINE);
}

// Session datagrams the controller took in since the fixture connected.
std::size_t SessionDatagrams(const sim::Simulator& simulator) {
    // Callers compare this with an earlier count instead of expecting an empty list, because
    // connecting may already have put session datagrams in it.
    return simulator.ReceivedWithCode(sim::protocol::code::SESSION).size();
}

TEST_F(DataExchange, SessionMismatchDisconnectsAndLeavesTheOtherSessionOpen) {
    // The baseline for the check at the end, which passes only when no further session datagram
    // arrives within 300 ms; a successful run therefore sits out that whole wait.
    const std::size_t before = SessionDatagrams(*simulator);
    StatusImage reply = StatusPeer::Reply();
    reply.sessionId += 1;
    peer.Send(reply);
    EXPECT_EQ(zelCmdDataExchange(), RESULT_SESSION_MISMATCH);
    EXPECT_FALSE(State().link.online);
    EXPECT_EQ(DrainNotifications(), (std::vector<std::string>{"ERROR: Session ID Mismatch. Morvo Connection closed",
                                                               "TRELK is offline"}));
    // A close (session id 0) would end the session another host holds now.
    EXPECT_FALSE(simulator->WaitForCode(sim::protocol::code::SESSION, before + 1, std::chrono::milliseconds(300)));
}

// Unlike a session mismatch, the session here is still the library's own, so it is closed with a
// session datagram whose id is 0. The order of the texts differs too: offline comes first, then
// the reason.
TEST_F(DataExchange, FirmwareRefusalDisconnectsAndClosesTheSession) {
    const std::size_t before = SessionDatagrams(*simulator);
    StatusImage reply = StatusPeer::Reply();
    reply.replyCode = 0x6000D05F;
    // Only 12 bytes are sent: a refusal must be recognised from its reply code before the length
    // needed for a full status is demanded.
    peer.Send(reply, 12);
    EXPECT_EQ(zelCmdDataExchange(), RESULT_CONTROLLER_ERROR);
    EXPECT_FALSE(State().link.online);
    EXPECT_EQ(DrainNotifications(),
              (std::vector<std::string>{"TRELK is offline", "ERROR: TRELK Firmware Version Mismatch"}));
    ASSERT_TRUE(simulator->WaitForCode(sim::protocol::code::SESSION, before + 1, std::chrono::seconds(2)));
    EXPECT_EQ(sim::wire::LoadU32(simulator->ReceivedWithCode(sim::protocol::code::SESSION).back().bytes,
                                 sim::protocol::session_request::SESSION_ID),
              0u);
}

// Position 10 is committed first as a known value. Every datagram after it carries 1234 but has
// something wrong with it, so a position still at 10 shows that none was committed. Sending the
// same image whole from the right address then brings 1234, which proves that the content was
// never the obstacle.
TEST_F(DataExchange, SkipsTruncatedForeignAndUnrelatedDatagrams) {
    if (const char* why = trelk::test::SecondLoopbackSourceUnavailable()) GTEST_SKIP() << why;
    StatusImage first = StatusPeer::Reply();
    first.position[0] = 10;
    peer.Send(first);
    ASSERT_EQ(zelCmdDataExchange(), RESULT_OK);

    StatusImage next = StatusPeer::Reply();
    next.position[0] = 1234;
    peer.Send(next, 300);                  // truncated
    StatusPeer impostor("127.0.0.2");
    ASSERT_TRUE(impostor.bound());
    impostor.Send(next);                   // not from the controller
    StatusImage unrelated = next;
    unrelated.replyCode = 0x4000D014;
    peer.Send(unrelated);                  // another code
    StatusImage foreignSession = next;
    foreignSession.sessionId += 1;
    // Wrong in both sender and session: the sender has to be checked first, or any host could end
    // the connection with a made-up session id.
    impostor.Send(foreignSession);         // would disconnect if it counted
    ASSERT_EQ(zelCmdDataExchange(), RESULT_OK);
    EXPECT_EQ(State().status.image.position[0], 10);
    EXPECT_TRUE(State().link.online);

    peer.Send(next);
    ASSERT_EQ(zelCmdDataExchange(), RESULT_OK);
    EXPECT_EQ(State().status.image.position[0], 1234);
}

// An empty datagram reads as length zero, which is not the same as an empty queue. A loop that
// stopped there, or at the oversized one, would leave position 4321 unread.
TEST_F(DataExchange, EmptyAndOversizedDatagramsDoNotHideTheRepliesBehindThem) {
    StatusPeer impostor("127.0.0.2");
    ASSERT_TRUE(impostor.bound());
    peer.SendBytes({});                                    // empty, from the controller's address
    impostor.SendBytes({});                                // empty, from anyone
    peer.SendBytes(std::vector<std::uint8_t>(1300, 0xAB));  // longer than any reply
    StatusImage reply = StatusPeer::Reply();
    reply.position[2] = 4321;
    peer.Send(reply);
    ASSERT_EQ(zelCmdDataExchange(), RESULT_OK);
    EXPECT_EQ(State().status.image.position[2], 4321);
}

TEST_F(DataExchange, AFloodIsTakenInOverSeveralCalls) {
    StatusPeer impostor("127.0.0.2");
    ASSERT_TRUE(impostor.bound());
    // Ignored datagrams use up the bound as well. Exactly as many as one call may read stand
    // before the reply, so the first call ends just short of it and the second one reaches it.
    for (int i = 0; i < MAX_DATAGRAMS_PER_EXCHANGE; ++i) impostor.SendBytes({});
    StatusImage reply = StatusPeer::Reply();
    reply.position[1] = 99;
    peer.Send(reply);
    ASSERT_EQ(zelCmdDataExchange(), RESULT_OK);
    EXPECT_EQ(State().status.image.position[1], 0) << "one call read more than its bound";
    ASSERT_EQ(zelCmdDataExchange(), RESULT_OK);
    EXPECT_EQ(State().status.image.position[1], 99);
}

// Extra bytes at the end are no error: 1200 bytes arrive and the status is taken from the front.
// Compare the 300-byte reply, which is too short and is skipped.
TEST_F(DataExchange, LongReplyIsCommittedAsItsFirst404Bytes) {
    StatusImage reply = StatusPeer::Reply();
    reply.position[3] = -77;
    peer.Send(reply, 1200);
    ASSERT_EQ(zelCmdDataExchange(), RESULT_OK);
    EXPECT_EQ(State().status.image.position[3], -77);
}

TEST_F(DataExchange, ArmedWordCountsAsSixteenBits) {
    StatusImage reply = StatusPeer::Reply();
    // Little-endian, so byte 8 is 0 and byte 9 is 1. Testing the low byte alone, or narrowing the
    // word to uint8_t, would give 0 and show an armed machine as disarmed.
    reply.armed = 0x0100;  // byte 9 alone
    peer.Send(reply);
    ASSERT_EQ(zelCmdDataExchange(), RESULT_OK);
    uint8_t armed = 0;
    zelStatusIsArmed(&armed);
    EXPECT_EQ(armed, 1);
}

// The exchange stops at the reply that shows the disarm, so the caller learns of it before newer
// states replace it. The second call goes from disarmed to disarmed, which is no transition, and
// returns RESULT_OK.
TEST_F(DataExchange, UnexpectedDisarmIsReportedAndLaterRepliesWait) {
    CommitArmed();
    StatusImage disarmed = StatusPeer::Reply();
    disarmed.position[0] = 50;
    peer.Send(disarmed);
    StatusImage after = StatusPeer::Reply();
    after.position[0] = 60;
    peer.Send(after);
    EXPECT_EQ(zelCmdDataExchange(), RESULT_CONTROLLER_ERROR);
    EXPECT_TRUE(State().link.online);
    EXPECT_EQ(State().status.image.position[0], 50);  // committed; the next one waits for the next call
    EXPECT_EQ(DrainNotifications(), std::vector<std::string>{UNEXPECTED});
    EXPECT_EQ(zelCmdDataExchange(), RESULT_OK);
    EXPECT_EQ(State().status.image.position[0], 60);
}

// A requested disarm still returns RESULT_CONTROLLER_ERROR; the request suppresses only the text.
// Reporting uses the flag up, so a later disarm nobody asked for is not silenced by it.
TEST_F(DataExchange, RequestedDisarmIsReportedWithoutComplaint) {
    CommitArmed();
    ASSERT_EQ(zelCmdDisarm(), RESULT_OK);
    EXPECT_TRUE(State().status.disarmRequested);
    DrainNotifications();
    peer.Send(StatusPeer::Reply());
    EXPECT_EQ(zelCmdDataExchange(), RESULT_CONTROLLER_ERROR);
    EXPECT_FALSE(State().status.disarmRequested);
    EXPECT_TRUE(DrainNotifications().empty());
}

TEST_F(DataExchange, FaultDisarmPostsItsReasonsOnly) {
    CommitArmed();
    StatusImage disarmed = StatusPeer::Reply();
    // Following errors start at bit 8, one per axis, so these are axes 2 and 5, and bit 6 is the
    // ESTOP. Only the lowest axis is named, and having found a reason drops the unexpected-disarm
    // text.
    disarmed.statusFlags = (1u << (8 + 2)) | (1u << (8 + 5)) | (1u << 6);
    peer.Send(disarmed);
    EXPECT_EQ(zelCmdDataExchange(), RESULT_CONTROLLER_ERROR);
    EXPECT_EQ(DrainNotifications(),
              (std::vector<std::string>{"ERROR: Following Error Limit Exceeded on Axis 2. Servo Disarmed.",
                                        "ERROR: ESTOP Switch Triggered"}));
}

// Flags are turned into texts only when armed changes to disarmed. The connection is disarmed from
// the start, so even all 64 flag bits set post nothing.
TEST_F(DataExchange, StayingDisarmedPostsNothingWhateverTheFlags) {
    StatusImage reply = StatusPeer::Reply();
    reply.statusFlags = 0xFFFFFFFF;
    reply.faultFlags = 0xFFFFFFFF;
    peer.Send(reply);
    EXPECT_EQ(zelCmdDataExchange(), RESULT_OK);
    EXPECT_TRUE(DrainNotifications().empty());
}
