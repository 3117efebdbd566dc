// Connecting end to end: discovery, session, configuration download.
#include "tests/support/controller_fixture.h"
#include "tests/support/default_context.h"
#include "tests/support/short_waits.h"

using namespace trelk;
using namespace trelk::test;

namespace {
// Expected in the word at offset 0, both in the session datagram and in the sixteen axis and servo
// records checked below.
constexpr std::uint32_t MAGIC = 0xAFFCDCB5;
}

class Connection : public LinkTest {};

TEST_F(Connection, ConnectsDownloadsAndOpensTheSession) {
    sim::Options options;
    options.identity.serial = 0x5512AB34;
    options.identity.firmware = 0x0801;
    options.identity.board = 0x0203;
    options.identity.fpga = 0x4711;
    StartSimulator(options);

    // Both numbers lie outside 16 bits on purpose, so the checks below show what the link keeps of
    // them and what goes out on the wire.
    ASSERT_EQ(zelAPIConnect("", 70000, -1), RESULT_OK) << JoinedNotifications();
    uint8_t online = 0;
    zelStatusIsOnline(&online);
    EXPECT_EQ(online, 1);
    ControllerState& state = State();
    // The link keeps the low 16 bits of each argument: 70000 - 65536 = 4464 for the period, and -1
    // becomes 65535 for the timeout.
    EXPECT_EQ(state.link.cyclePeriod, 4464);
    EXPECT_EQ(state.link.linkTimeout, 65535);
    // Of the controller's serial 0x5512AB34 the link keeps the low 24 bits; the top byte 0x55 is
    // dropped, here and in the connect message.
    EXPECT_EQ(state.link.serialNumber, 0x12AB34u);
    EXPECT_EQ(state.link.controllerAddress, "127.0.0.1");
    EXPECT_EQ(state.link.adapterAddress, "127.0.0.1");
    EXPECT_NE(state.link.sessionId, 0u);
    EXPECT_EQ(simulator->SessionId(), state.link.sessionId);

    const std::vector<std::string> texts = DrainNotifications();
    ASSERT_GE(texts.size(), 3u);
    // The identity words appear as hex digits: firmware 0x0801 is split into its two bytes as
    // 8.01, while board 0x0203 keeps its leading zero as 0203.
    EXPECT_EQ(texts.front(),
              "TRELK: ZEL Motion Control API Version: 1.01, Board: 0203, FW 8.01, Serial 12AB34, FPGA: 4711, IP: "
              "127.0.0.1 Adapter: 127.0.0.1\n");
    EXPECT_EQ(texts.back(), "Configuration Downloaded Success");

    // On the command port after discovery: the session, a disarm, then 17 records in order.
    std::vector<sim::Datagram> received;
    // Discovery arrives on a port of its own. Leaving it out here is what makes the fixed
    // positions used below valid.
    for (const sim::Datagram& d : simulator->Received())
        if (d.localPort == 62083) received.push_back(d);
    // One session, one disarm and 17 records make 19 datagrams, at indexes 0, 1 and 2 to 18. This
    // has to be an ASSERT because the lines below index up to 18.
    ASSERT_EQ(received.size(), 1u + 1u + 17u);

    const sim::Datagram& session = received[0];
    ASSERT_EQ(session.bytes.size(), 32u);
    EXPECT_EQ(Word(session.bytes, 0), MAGIC);
    EXPECT_EQ(Word(session.bytes, 4), 0xD0D2u);
    EXPECT_EQ(Word(session.bytes, 8), state.link.sessionId);
    // The session datagram carries the period as the caller gave it, not the 4464 the link stored.
    EXPECT_EQ(Word(session.bytes, 12), 70000u);
    EXPECT_EQ(Word(session.bytes, 16), 0x12AB34u);  // the reply's serial as compared
    EXPECT_EQ(Half(session.bytes, 22), 0x4711);

    // Arm and disarm share the code 0xD014; the half word at offset 8 tells them apart, and 0
    // there is the disarm.
    const sim::Datagram& disarm = received[1];
    EXPECT_EQ(disarm.code(), 0xD014u);
    EXPECT_EQ(Half(disarm.bytes, 8), 0);

    // Records go out in pairs, the axis record and then the servo record of the same axis. For i =
    // 5 the datagram is received[7], its axis is 5 / 2 = 2, and the odd index means code 0xD02A.
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        const sim::Datagram& record = received[2 + i];
        const int axis = i / 2;
        ASSERT_EQ(record.bytes.size(), 92u);
        EXPECT_EQ(Word(record.bytes, 0), MAGIC);
        EXPECT_EQ(record.code(), i % 2 == 0 ? 0xD027u : 0xD02Au);
        EXPECT_EQ(Half(record.bytes, 8), axis);
    }
    // Index 18 is 2 + 16: the single I/O block follows the last servo record.
    const sim::Datagram& io = received[18];
    EXPECT_EQ(io.bytes.size(), 188u);
    EXPECT_EQ(io.code(), 0xA098u);

    // What the controller now holds is the configuration, byte for byte.
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        SCOPED_TRACE(axis);
        EXPECT_EQ(simulator->AxisConfigRecord(axis), WireImage(state.config.axisConfig[axis]));
        EXPECT_EQ(simulator->PidConfigRecord(axis), WireImage(state.config.pidConfig[axis]));
    }
    EXPECT_EQ(simulator->IoConfigRecord(), WireImage(state.config.ioConfig));
}

TEST_F(Connection, WithoutAConfigurationStaysOnlineButUnconfigured) {
    StartSimulator();
    // Cleared after the fixture has set up and before the connect, so discovery and the session
    // still succeed and only the download step fails.
    State().config.configLoaded = false;
    EXPECT_EQ(zelAPIConnect("", 10, 2000), RESULT_CONFIG_ERROR);
    const std::vector<std::string> texts = DrainNotifications();
    // One message for each of the ten download attempts. The missing configuration does not cut
    // the attempts short, and no connect message is posted.
    ASSERT_EQ(texts.size(), 10u);
    for (const std::string& text : texts) EXPECT_EQ(text, "ERROR: Download Config Failed. XML Config is not loaded.");
    uint8_t online = 0;
    zelStatusIsOnline(&online);
    EXPECT_EQ(online, 1);
    EXPECT_NE(simulator->SessionId(), 0u);
    EXPECT_EQ(State().link.serialNumber, 0u);  // kept from before: the connection was not completed
}

// A controller that refuses every axis record leaves the link up but unconfigured.
// The link is watched from the session's opening with this connect's timeout, and
// the session is completed by the first download that succeeds: a second connect
// runs the attempts again, or the caller downloads itself.
class UnconfiguredSession : public LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        // The waits must be replaced before the connect below, since that call already runs the
        // first ten attempts.
        State().link.waits = WithoutPauses();  // twenty download attempts and their disarms
        StartSimulator();
        // A position of 0 refuses every axis record, not one particular one, so no attempt gets
        // past its first record.
        simulator->RefuseNth(0xD027, 0, 12);
        ASSERT_EQ(zelAPIConnect("", 10, 2000), RESULT_CONFIG_ERROR);
        uint8_t online = 0;
        zelStatusIsOnline(&online);
        ASSERT_EQ(online, 1);
        DrainNotifications();
        // Lifting the refusal lets a later download succeed, and emptying the record makes the
        // exact counts in the tests start at zero, without the axis records of the failed
        // attempts.
        simulator->ClearScript();
        simulator->ClearReceived();
    }
    // Exact counts of 8, 8 and 1 rule out a second attempt as well as a missing record. Call this
    // before ExpectConfiguredConnection, which empties the simulator's record.
    void ExpectOneFullDownload() const {
        EXPECT_EQ(simulator->ReceivedWithCode(0xD027).size(), 8u);
        EXPECT_EQ(simulator->ReceivedWithCode(0xD02A).size(), 8u);
        EXPECT_EQ(simulator->ReceivedWithCode(0xA098).size(), 1u);
        for (int axis = 0; axis < AXIS_COUNT; ++axis)
            EXPECT_EQ(simulator->AxisConfigRecord(axis), WireImage(State().config.axisConfig[axis])) << axis;
    }
    // Then the session is a configured connection like any other.
    void ExpectConfiguredConnection() {
        // The serial number stays 0 until a download has succeeded, so a value here shows that the
        // connection was completed.
        EXPECT_EQ(State().link.serialNumber, 0xA1B2C3u);
        EXPECT_EQ(State().link.cyclePeriod, 10);
        EXPECT_EQ(zelCmdDataExchange(), RESULT_OK) << JoinedNotifications();
        // Emptied after the exchange and before the connect, so that any command found below would
        // have been sent by this second connect.
        simulator->ClearReceived();
        EXPECT_EQ(zelAPIConnect("", 10, 2000), RESULT_OK);
        EXPECT_EQ(LastNotification(), "Morvo is already Online");
        EXPECT_TRUE(ReceivedCommands().empty());  // the exchange's request may still be on its way
    }
};

TEST_F(UnconfiguredSession, IsWatchedWithTheTimeoutOfItsConnect) {
    EXPECT_EQ(State().link.linkTimeout, 2000);
    EXPECT_EQ(zelCmdDataExchange(), RESULT_OK) << JoinedNotifications();
    EXPECT_EQ(State().link.serialNumber, 0u);  // not a completed connection yet
}

TEST_F(UnconfiguredSession, ConnectingAgainRunsTheDownloadAttemptsAgain) {
    // Being online is not enough for the "already Online" answer: while the session is
    // unconfigured, the same call goes on to the download.
    EXPECT_EQ(zelAPIConnect("", 10, 2000), RESULT_OK) << JoinedNotifications();
    ExpectOneFullDownload();
    EXPECT_EQ(simulator->ReceivedWithCode(0xD0D2).size(), 0u) << "the open session is kept";
    ExpectConfiguredConnection();
}

TEST_F(UnconfiguredSession, ConnectingAgainReportsAFailedDownloadAgain) {
    // Axis records are accepted again, so each attempt now sends the axis record of axis 0 and
    // stops at the servo record that follows it.
    simulator->RefuseNth(0xD02A, 0, 12);
    EXPECT_EQ(zelAPIConnect("", 10, 2000), RESULT_CONFIG_ERROR);
    EXPECT_EQ(simulator->ReceivedWithCode(0xD02A).size(), 10u);  // one refused record per attempt
    EXPECT_EQ(LastNotification(), "ERROR: Config Failed. Axis(0) PID Download Failed. Download Aborted");
    // A failed download does not take the link down; the exchange still works on the session
    // opened in SetUp.
    EXPECT_EQ(zelCmdDataExchange(), RESULT_OK) << JoinedNotifications();
}

TEST_F(UnconfiguredSession, ADownloadByTheCallerCompletesIt) {
    EXPECT_EQ(zelAPIDownloadConfig(), RESULT_OK) << JoinedNotifications();
    ExpectOneFullDownload();
    ExpectConfiguredConnection();
}

// The connection tries the download as often as the link's waits say.
TEST_F(Connection, DownloadAttemptsAreTheLinksWaits) {
    StartSimulator();
    // Set before the connect, which reads it when it runs the attempts: three here in place of the
    // ten seen in the other tests.
    State().link.waits.downloadAttempts = 3;
    simulator->RefuseNth(0xD027, 0, 12);
    EXPECT_EQ(zelAPIConnect("", 10, 2000), RESULT_CONFIG_ERROR);
    EXPECT_EQ(simulator->ReceivedWithCode(0xD027).size(), 3u);  // one refused record per attempt
}

TEST_F(Connection, AlreadyOnlineSendsNothing) {
    StartSimulator();
    Connect();
    EXPECT_EQ(zelAPIConnect("", 10, 2000), RESULT_OK);
    EXPECT_EQ(LastNotification(), "Morvo is already Online");
    // This looks at the datagrams of every port, not just commands, so a repeated discovery would
    // fail it too.
    EXPECT_TRUE(simulator->Received().empty());
}

TEST_F(Connection, DownloadRefusedAtAPidRecordNamesTheAxis) {
    StartSimulator();
    Connect();
    // The fourth servo record sent after the connect, whose own download has already passed. Axes
    // count from 0, so the fourth record belongs to axis 3.
    simulator->RefuseNth(0xD02A, 4, 12);
    EXPECT_EQ(zelAPIDownloadConfig(), RESULT_CONTROLLER_ERROR);
    EXPECT_EQ(LastNotification(), "ERROR: Config Failed. Axis(3) PID Download Failed. Download Aborted");
    std::size_t records = 0;
    for (const sim::Datagram& d : simulator->Received())
        if (d.code() == 0xD027 || d.code() == 0xD02A) ++records;
    EXPECT_EQ(records, 8u);  // axes 0-2 twice, axis 3 twice with the refused one
    EXPECT_EQ(simulator->ReceivedWithCode(0xA098).size(), 0u);
}

TEST_F(Connection, SilenceAfterTheLastPidRecordIsNoResponse) {
    StartSimulator();
    Connect();
    // Disarm plus sixteen records are answered; the I/O block is not.
    simulator->StopAnsweringAfter(17);
    EXPECT_EQ(zelAPIDownloadConfig(), RESULT_NO_RESPONSE);
    const std::vector<std::string> texts = DrainNotifications();
    // Two messages are posted for one failure: the wait reports the silence first, then the
    // download names the block it was sending. The size check keeps the index size() - 2 in range.
    ASSERT_GE(texts.size(), 2u);
    EXPECT_EQ(texts[texts.size() - 2], "ERROR: No response from controller");
    EXPECT_EQ(texts.back(), "ERROR: Encoder Polarity Download Failed. Download Aborted");
}

TEST_F(Connection, DownloadWhileArmedOnlyDisarms) {
    StartSimulator();
    Connect();
    Arm();
    // The download sends its disarm but judges the armed state by the committed status, which
    // still says armed until an exchange brings a newer one. It therefore stops before the first
    // record.
    EXPECT_EQ(zelAPIDownloadConfig(), RESULT_WRONG_ARM_STATE);
    EXPECT_EQ(LastNotification(), "ERROR: Download Config Failed. Cannot download config to TRELK while armed");
    const std::vector<sim::Datagram> received = ReceivedCommands();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].code(), 0xD014u);
    EXPECT_EQ(Half(received[0].bytes, 8), 0);
    // Once the disarm is committed the download runs.
    ExchangeUntil([] { return State().status.image.armed == 0; });
    EXPECT_EQ(zelAPIDownloadConfig(), RESULT_OK);
}

TEST_F(Connection, DownloadChecksLoadedBeforeOnline) {
    State().config.configLoaded = false;
    // No simulator runs here, so the library is offline as well as unconfigured. The result shows
    // which condition is tested first; with the configuration back, the offline one remains.
    EXPECT_EQ(zelAPIDownloadConfig(), RESULT_CONFIG_ERROR);
    State().config.configLoaded = true;
    EXPECT_EQ(zelAPIDownloadConfig(), RESULT_OFFLINE);
    EXPECT_EQ(LastNotification(), "ERROR: Download Config Failed. TRELK is currently Offline");
}

TEST_F(Connection, DisconnectClosesTheSessionAndForgetsTheLink) {
    StartSimulator();
    Connect();
    // Gives the output mask a set bit, so that finding it 0 after the disconnect means it was
    // cleared.
    zelCmdSetDigitalOutput(11, 3, 1);
    EXPECT_EQ(zelAPIDisconnect(), RESULT_OK);
    EXPECT_EQ(LastNotification(), "TRELK is offline");
    // The close may still be on its way when the disconnect returns, so wait for it before reading
    // the record.
    ASSERT_TRUE(simulator->WaitForCode(0xD0D2, 1, std::chrono::seconds(2)));
    const sim::Datagram close = simulator->ReceivedWithCode(0xD0D2).back();
    EXPECT_EQ(close.bytes.size(), 32u);
    // A session datagram with id 0 and period 0 closes the session; it has the same code and
    // length as the one that opens it.
    EXPECT_EQ(Word(close.bytes, 8), 0u);
    EXPECT_EQ(Word(close.bytes, 12), 0u);
    const ControllerState& state = State();
    EXPECT_FALSE(state.link.online);
    EXPECT_FALSE(state.link.commandEndpoint);
    EXPECT_FALSE(state.link.cyclicEndpoint);
    EXPECT_EQ(state.link.digitalOutputMask, 0u);
    EXPECT_EQ(state.link.controllerAddress, "");
    // The session id is the exception: it outlives the disconnect, so a non-zero id does not mean
    // that a link is open.
    EXPECT_NE(state.link.sessionId, 0u);

    simulator->ClearReceived();
    // Disconnecting while offline succeeds with the same message and sends no second close.
    EXPECT_EQ(zelAPIDisconnect(), RESULT_OK);
    EXPECT_EQ(LastNotification(), "TRELK is offline");
    EXPECT_TRUE(simulator->Received().empty());
}

// slow: the dispose's pause lets the session close arrive
TEST_F(Connection, DisposeWhileArmedDisarmsThenClosesTheSession) {
    StartSimulator();
    Connect();
    Arm();
    // Scripted after Arm(), because the arm uses the same code and would otherwise be the first
    // 0xD014 and take the refusal.
    simulator->RefuseNth(0xD014, 1, 7);  // a refused disarm does not stop the dispose
    EXPECT_EQ(zelAPIDispose(), RESULT_OK);
    const std::vector<sim::Datagram> received = ReceivedCommands();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].code(), 0xD014u);
    EXPECT_EQ(received[1].code(), 0xD0D2u);
    EXPECT_EQ(Word(received[1].bytes, 8), 0u);
    EXPECT_FALSE(State().link.online);
    // Dispose ends the link but keeps the loaded configuration.
    EXPECT_TRUE(State().config.configLoaded);
}

TEST_F(Connection, InitializeWhileConnectedSendsNothing) {
    StartSimulator();
    Connect();
    // Initializing drops both endpoints without a disarm or a session close, unlike disconnect and
    // dispose.
    zelAPIInitialize();
    EXPECT_FALSE(State().link.online);
    EXPECT_FALSE(State().link.commandEndpoint);
    EXPECT_FALSE(State().link.cyclicEndpoint);
    // Gives a datagram sent by mistake time to arrive; checked at once, the record could be empty
    // merely because nothing had been received yet.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(simulator->Received().empty());
}
