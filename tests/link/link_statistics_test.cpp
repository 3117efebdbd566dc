// The link's counters as zelStatusGetLinkStatistics reports them: datagrams passed
// over by reason, the requests and their answers, the round trip, and what a new
// connection starts again from zero.
#include <chrono>
#include <thread>

#include "link/protocol.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/default_context.h"
#include "tests/support/private_network.h"
#include "tests/support/status_peer.h"

using namespace trelk;
using namespace trelk::test;
using std::chrono::milliseconds;

namespace {

constexpr std::uint32_t NO_REPLY_YET = 0xFFFFFFFFu;

TRELKLinkStatistics Statistics() {
    TRELKLinkStatistics statistics{};
    statistics.size = sizeof statistics;
    EXPECT_EQ(zelStatusGetLinkStatistics(&statistics), RESULT_OK);
    EXPECT_EQ(statistics.size, sizeof statistics);
    return statistics;
}

using Counter = uint32_t TRELKLinkStatistics::*;

struct PassedOverCase {
    const char* name;
    // Sends the datagram to be passed over, from the controller's peer or another address.
    std::function<void(StatusPeer& controller, StatusPeer& other)> send;
    Counter counted;
    bool dropsTheLink;
};

void PrintTo(const PassedOverCase& c, std::ostream* out) { *out << c.name; }

const Counter PASSED_OVER[] = {
    &TRELKLinkStatistics::passedOverForeignSender, &TRELKLinkStatistics::passedOverShort,
    &TRELKLinkStatistics::passedOverWrongCode, &TRELKLinkStatistics::passedOverWrongSession,
    &TRELKLinkStatistics::passedOverEmptyOrOversized};

// Status replies come from the test's peer, so that exactly one datagram of each
// kind waits in front of a good reply.
class PassedOverByReason : public LinkTest, public testing::WithParamInterface<PassedOverCase> {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        StartSimulator();
        Connect();
        simulator->DropNth(CODE_DATA_EXCHANGE, 0);
        ASSERT_TRUE(controller.bound());
        ASSERT_TRUE(other.bound());
    }
    StatusPeer controller;
    StatusPeer other{"127.0.0.2"};
};

TEST_P(PassedOverByReason, CountsTheDatagramUnderItsReasonOnly) {
    const PassedOverCase& c = GetParam();
    // A foreign sender is the peer on 127.0.0.2, which must send from that address.
    if (c.counted == &TRELKLinkStatistics::passedOverForeignSender) {
        if (const char* why = SecondLoopbackSourceUnavailable()) GTEST_SKIP() << why;
    }
    c.send(controller, other);
    if (!c.dropsTheLink) controller.Send(StatusPeer::Reply());
    EXPECT_EQ(zelCmdDataExchange(), c.dropsTheLink ? RESULT_SESSION_MISMATCH : RESULT_OK);

    // Read offline too, after the mismatch dropped the link.
    const TRELKLinkStatistics statistics = Statistics();
    for (Counter counter : PASSED_OVER) EXPECT_EQ(statistics.*counter, counter == c.counted ? 1u : 0u);
    EXPECT_EQ(statistics.statusRequestsSent, 1u);
    EXPECT_EQ(statistics.repliesCommitted, c.dropsTheLink ? 0u : 1u);
    EXPECT_EQ(statistics.refusals, 0u);
}

StatusImage WithCode(std::uint32_t replyCode) {
    StatusImage reply = StatusPeer::Reply();
    reply.replyCode = replyCode;
    return reply;
}

StatusImage OfAnotherSession() {
    StatusImage reply = StatusPeer::Reply();
    reply.sessionId += 1;
    return reply;
}

INSTANTIATE_TEST_SUITE_P(
    , PassedOverByReason,
    testing::Values(
        PassedOverCase{"ForeignSender", [](StatusPeer&, StatusPeer& o) { o.Send(StatusPeer::Reply()); },
                       &TRELKLinkStatistics::passedOverForeignSender, false},
        // Another session's reply from another address is foreign, not a mismatch.
        PassedOverCase{"ForeignSenderOfAnotherSession", [](StatusPeer&, StatusPeer& o) { o.Send(OfAnotherSession()); },
                       &TRELKLinkStatistics::passedOverForeignSender, false},
        PassedOverCase{"ShortStatusReply", [](StatusPeer& c, StatusPeer&) { c.Send(StatusPeer::Reply(), 300); },
                       &TRELKLinkStatistics::passedOverShort, false},
        PassedOverCase{"ShorterThanAnyReplyCode", [](StatusPeer& c, StatusPeer&) { c.SendBytes({1, 2, 3, 4, 5}); },
                       &TRELKLinkStatistics::passedOverShort, false},
        PassedOverCase{"WrongCode", [](StatusPeer& c, StatusPeer&) { c.Send(WithCode(0x4000D014)); },
                       &TRELKLinkStatistics::passedOverWrongCode, false},
        PassedOverCase{"WrongSession", [](StatusPeer& c, StatusPeer&) { c.Send(OfAnotherSession()); },
                       &TRELKLinkStatistics::passedOverWrongSession, true},
        PassedOverCase{"Empty", [](StatusPeer& c, StatusPeer&) { c.SendBytes({}); },
                       &TRELKLinkStatistics::passedOverEmptyOrOversized, false},
        PassedOverCase{"Oversized",
                       [](StatusPeer& c, StatusPeer&) { c.SendBytes(std::vector<std::uint8_t>(1300, 0xAB)); },
                       &TRELKLinkStatistics::passedOverEmptyOrOversized, false}),
    [](const testing::TestParamInfo<PassedOverCase>& info) { return std::string(info.param.name); });

class LinkStatistics : public LinkTest {
protected:
    // The acknowledged records and commands the controller received so far, all answered.
    std::uint32_t AcknowledgedSoFar() const {
        std::uint32_t count = 0;
        for (const sim::Datagram& d : simulator->Received())
            if (d.code() != CODE_DISCOVERY && d.code() != CODE_SESSION && d.code() != CODE_DATA_EXCHANGE) ++count;
        return count;
    }

    // Waits for the reply that makes `replies` committed, unless the exchange that sent
    // its request took it in already: a host slower than the controller's delay gets it
    // within the same call, and a wait for it then would outlast the link timeout.
    static void AwaitReplyTo(std::uint32_t replies) {
        if (Statistics().repliesCommitted < replies)
            platform::WaitReadable(State().link.cyclicEndpoint->socket, 1'000'000);
    }

    void ExpectFreshConnection(const TRELKLinkStatistics& s) {
        EXPECT_EQ(s.statusRequestsSent, 0u);
        EXPECT_EQ(s.repliesCommitted, 0u);
        for (Counter counter : PASSED_OVER) EXPECT_EQ(s.*counter, 0u);
        EXPECT_EQ(s.refusals, 0u);
        EXPECT_EQ(s.noResponses, 0u);
        EXPECT_EQ(s.roundTripsMeasured, 0u);
        EXPECT_EQ(s.roundTripMinMicroseconds, 0u);
        EXPECT_EQ(s.roundTripMeanMicroseconds, 0u);
        EXPECT_EQ(s.roundTripMaxMicroseconds, 0u);
        EXPECT_EQ(s.newestReplyAgeMilliseconds, NO_REPLY_YET);
        // The connection's download, every record acknowledged.
        EXPECT_GT(s.acknowledgementsTaken, 0u);
        EXPECT_EQ(s.acknowledgementsTaken, AcknowledgedSoFar());
    }
};

TEST_F(LinkStatistics, CountsRequestsRepliesAndEveryEndOfACommand) {
    // The moves below, one of them waiting out its lost acknowledgement, run without a
    // status exchange: on a slow host they may outlast the controller's own link
    // timeout, which would disarm it and refuse the last move (114). Not under test here.
    sim::Options options;
    options.watchdogFloor = std::chrono::milliseconds(0);
    StartSimulator(options);
    ASSERT_EQ(zelAPIConnect("", 10, 2000), RESULT_OK) << JoinedNotifications();
    ExpectFreshConnection(Statistics());
    EXPECT_EQ(Statistics().reconnections, 0u);

    Arm();
    const std::uint32_t acknowledged = Statistics().acknowledgementsTaken;
    simulator->RefuseNth(CODE_MOVE, 1, 102);
    EXPECT_EQ(zelCmdExecuteMove(0, 10.0, 600.0, 100.0, 4, 1), RESULT_CONTROLLER_ERROR);
    simulator->DropNth(CODE_MOVE, 1);
    EXPECT_EQ(zelCmdExecuteMove(0, 10.0, 600.0, 100.0, 4, 2), RESULT_NO_RESPONSE);
    EXPECT_EQ(zelCmdExecuteMove(0, 10.0, 600.0, 100.0, 4, 3), RESULT_OK);

    // Every reply 5 ms late: no round trip can be shorter. The next exchange runs as
    // soon as the previous request's reply is there.
    const std::uint32_t requestsBefore = Statistics().statusRequestsSent;
    const std::uint32_t repliesBefore = Statistics().repliesCommitted;
    simulator->SetLatency(std::chrono::microseconds(5000));
    constexpr std::uint32_t EXCHANGES = 20;
    for (std::uint32_t i = 0; i < EXCHANGES; ++i) {
        ASSERT_EQ(zelCmdDataExchange(), RESULT_OK) << JoinedNotifications();
        AwaitReplyTo(repliesBefore + i + 1);
    }

    const TRELKLinkStatistics s = Statistics();
    EXPECT_EQ(s.acknowledgementsTaken, acknowledged + 1);
    EXPECT_EQ(s.refusals, 1u);
    EXPECT_EQ(s.noResponses, 1u);
    EXPECT_EQ(s.statusRequestsSent, requestsBefore + EXCHANGES);
    // The last request's reply may still wait to be taken in.
    EXPECT_GE(s.repliesCommitted, repliesBefore + EXCHANGES - 1);
    EXPECT_LE(s.repliesCommitted, repliesBefore + EXCHANGES);
    EXPECT_EQ(s.roundTripsMeasured, s.repliesCommitted);
    EXPECT_LE(s.roundTripMinMicroseconds, s.roundTripMeanMicroseconds);
    EXPECT_LE(s.roundTripMeanMicroseconds, s.roundTripMaxMicroseconds);
    EXPECT_GE(s.roundTripMaxMicroseconds, 5000u);
    EXPECT_LT(s.newestReplyAgeMilliseconds, NO_REPLY_YET);
    for (Counter counter : PASSED_OVER) EXPECT_EQ(s.*counter, 0u);
}

TEST_F(LinkStatistics, RoundTripRunsFromTheRequestToItsReply) {
    StartSimulator();
    ASSERT_EQ(zelAPIConnect("", 10, 2000), RESULT_OK) << JoinedNotifications();
    simulator->SetLatency(std::chrono::microseconds(5000));
    for (std::uint32_t i = 0; i < 10; ++i) {
        ASSERT_EQ(zelCmdDataExchange(), RESULT_OK) << JoinedNotifications();
        AwaitReplyTo(i + 1);
    }
    const TRELKLinkStatistics s = Statistics();
    ASSERT_GT(s.roundTripsMeasured, 0u);
    EXPECT_GE(s.roundTripMinMicroseconds, 5000u) << "a reply paired with a later request than its own";
}

TEST_F(LinkStatistics, ANewConnectionStartsItsCountersAgainTheLibrarysKeepCounting) {
    StartSimulator();
    ASSERT_EQ(zelAPIConnect("", 10, 100), RESULT_OK) << JoinedNotifications();
    ExchangeUntil([] { return Statistics().repliesCommitted > 0; });
    simulator->PullCable(milliseconds(1000));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int32_t result = RESULT_OK;
    while (result == RESULT_OK && std::chrono::steady_clock::now() < deadline) {
        result = zelCmdDataExchange();
        std::this_thread::sleep_for(milliseconds(5));
    }
    ASSERT_EQ(result, RESULT_OFFLINE);
    // Offline, the last connection's figures stay readable.
    const TRELKLinkStatistics dropped = Statistics();
    EXPECT_EQ(dropped.linkTimeouts, 1u);
    EXPECT_GT(dropped.statusRequestsSent, 0u);
    EXPECT_GT(dropped.repliesCommitted, 0u);

    simulator->PullCable(milliseconds(0));
    simulator->ClearReceived();
    ASSERT_EQ(zelAPIConnect("", 10, 2000), RESULT_OK) << JoinedNotifications();
    const TRELKLinkStatistics again = Statistics();
    ExpectFreshConnection(again);
    EXPECT_EQ(again.linkTimeouts, 1u);
    EXPECT_EQ(again.reconnections, 1u);

    // A disconnection asked for is no timeout; the next connection is one more.
    zelAPIDisconnect();
    simulator->ClearReceived();
    ASSERT_EQ(zelAPIConnect("", 10, 2000), RESULT_OK) << JoinedNotifications();
    EXPECT_EQ(Statistics().linkTimeouts, 1u);
    EXPECT_EQ(Statistics().reconnections, 2u);

    // The library's counters start again with the library.
    zelAPIInitialize();
    const TRELKLinkStatistics initialized = Statistics();
    EXPECT_EQ(initialized.linkTimeouts, 0u);
    EXPECT_EQ(initialized.reconnections, 0u);
    EXPECT_EQ(initialized.acknowledgementsTaken, 0u);
}

}  // namespace
