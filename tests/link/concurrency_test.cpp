// Two threads on the library, as a cyclic exchange thread beside an application
// thread uses it: a command waiting for its answer holds up neither the data
// exchange nor the status queries, a link the exchange drops ends the waiting
// command at once, and a connection made beside a running exchange completes.
// While the second thread runs, this thread reads the library only through its
// exports.
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>

#include "sim/protocol.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/default_context.h"

using namespace trelk;
using namespace trelk::test;
using std::chrono::milliseconds;

namespace {

namespace code = sim::protocol::code;

constexpr milliseconds WAIT_FOR_SIMULATOR(3000);
const char* const LINK_CLOSED_WHILE_WAITING =
    "ERROR: Link to the controller closed while waiting for its answer; whether the command was carried out is "
    "unknown";

bool Posted(const std::vector<std::string>& notifications, const std::string& text) {
    return std::find(notifications.begin(), notifications.end(), text) != notifications.end();
}

bool IsOnline() {
    std::uint8_t online = 0;
    zelStatusIsOnline(&online);
    return online != 0;
}

// One export run on a thread of its own; its result once it has returned.
class CommandThread {
public:
    explicit CommandThread(std::function<int32_t()> command)
        : thread_([this, command = std::move(command)] {
              result_.store(command());
              returned_.store(true);
          }) {}
    ~CommandThread() {
        if (thread_.joinable()) thread_.join();
    }
    bool Returned() const { return returned_.load(); }
    int32_t Join() {
        thread_.join();
        return result_.load();
    }

private:
    std::atomic<int32_t> result_{-1};
    std::atomic<bool> returned_{false};
    std::thread thread_;
};

class TwoThreads : public LinkTest {
protected:
    // Connected and armed, with every later move left unanswered by the controller.
    void ConnectArmedWithMovesUnanswered(int32_t linkTimeout = 2000) {
        StartSimulator();
        ASSERT_EQ(zelAPIConnect("", 10, linkTimeout), RESULT_OK) << JoinedNotifications();
        Arm();
        simulator->DropNth(code::MOVE, 0);
        simulator->ClearReceived();
    }

    // The data exchange every cycle until it returns something other than
    // RESULT_OK (that result) or the timeout passes (RESULT_OK).
    static int32_t ExchangeUntilFailure(milliseconds timeout = milliseconds(5000)) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (std::chrono::steady_clock::now() < deadline) {
            const int32_t result = zelCmdDataExchange();
            if (result != RESULT_OK) return result;
            std::this_thread::sleep_for(milliseconds(2));
        }
        return RESULT_OK;
    }

    static int32_t Move() { return zelCmdExecuteMove(0, 10.0, 600.0, 100.0, 4, 77); }
};

TEST_F(TwoThreads, CommandWaitingForItsAnswerHoldsUpNeitherTheExchangeNorTheStatusQueries) {
    ConnectArmedWithMovesUnanswered();
    CommandThread move(Move);
    ASSERT_TRUE(simulator->WaitForCode(code::MOVE, 1, WAIT_FOR_SIMULATOR));

    // Status requests keep reaching the controller and the status stays readable
    // while the move waits out its tries.
    for (std::size_t sent = 1; sent <= 5; ++sent) {
        EXPECT_EQ(zelCmdDataExchange(), RESULT_OK);
        EXPECT_TRUE(simulator->WaitForCode(code::STATUS, sent, WAIT_FOR_SIMULATOR));
        std::uint8_t armed = 0;
        EXPECT_EQ(zelStatusIsArmed(&armed), RESULT_OK);
        EXPECT_EQ(armed, 1);
        double position = -1;
        EXPECT_EQ(zelStatusGetAxisPosition(0, &position), RESULT_OK);
        EXPECT_EQ(zelCmdSetDigitalOutput(11, 2, 1), RESULT_OK);
    }
    EXPECT_FALSE(move.Returned()) << "the exchange ran only after the move had given up";

    EXPECT_EQ(move.Join(), RESULT_NO_RESPONSE);
    EXPECT_TRUE(Posted(DrainNotifications(), "ERROR: No response from controller"));
    EXPECT_TRUE(IsOnline());
}

struct DroppedLinkCase {
    const char* name;
    int32_t linkTimeout;
    bool download;                              // the waiting command: a download, else a move
    std::uint32_t awaited;                      // the datagram it waits on when the link drops
    std::function<void(sim::Simulator&)> fault;  // what makes the data exchange drop the link
    int32_t exchangeResult;
    const char* exchangeNotification;
};

void PrintTo(const DroppedLinkCase& c, std::ostream* out) { *out << c.name; }

class LinkDroppedWhileACommandWaits : public TwoThreads, public testing::WithParamInterface<DroppedLinkCase> {};

TEST_P(LinkDroppedWhileACommandWaits, CommandEndsAtOnceAsOfflineAndItsEndpointIsReleased) {
    const DroppedLinkCase& c = GetParam();
    StartSimulator();
    ASSERT_EQ(zelAPIConnect("", 10, c.linkTimeout), RESULT_OK) << JoinedNotifications();
    // A download needs the controller disarmed, a move armed.
    if (!c.download) Arm();
    simulator->DropNth(c.awaited, 0);
    simulator->ClearReceived();
    DrainNotifications();
    const std::function<int32_t()> command = c.download ? std::function<int32_t()>(zelAPIDownloadConfig) : Move;

    CommandThread waiting(command);
    ASSERT_TRUE(simulator->WaitForCode(c.awaited, 1, WAIT_FOR_SIMULATOR));
    c.fault(*simulator);
    EXPECT_EQ(ExchangeUntilFailure(), c.exchangeResult);
    EXPECT_FALSE(IsOnline());

    // The command had tries left (a move 100, a record 1000): only the dropped link ended it.
    EXPECT_EQ(waiting.Join(), RESULT_OFFLINE);
    const std::vector<std::string> notifications = DrainNotifications();
    EXPECT_TRUE(Posted(notifications, c.exchangeNotification)) << JoinedNotifications();
    EXPECT_TRUE(Posted(notifications, LINK_CLOSED_WHILE_WAITING));
    EXPECT_FALSE(Posted(notifications, "ERROR: No response from controller"));
    EXPECT_FALSE(State().link.commandEndpoint);
    EXPECT_FALSE(State().link.retiredCommandEndpoint) << "the command's call did not release the endpoint";

    // The library connects again as usual.
    simulator->ClearScript();
    simulator->PullCable(milliseconds(0));
    EXPECT_EQ(zelAPIConnect("", 10, 2000), RESULT_OK) << JoinedNotifications();
}

INSTANTIATE_TEST_SUITE_P(
    , LinkDroppedWhileACommandWaits,
    testing::Values(
        DroppedLinkCase{"SessionMismatchDuringAMove", 2000, false, code::MOVE,
                        [](sim::Simulator& s) { s.NextStatusReplySessionId(s.SessionId() + 1); },
                        RESULT_SESSION_MISMATCH, "ERROR: Session ID Mismatch. Morvo Connection closed"},
        DroppedLinkCase{"FirmwareRefusalDuringAMove", 2000, false, code::MOVE,
                        [](sim::Simulator& s) { s.NextStatusReplyFirmwareRefused(); }, RESULT_CONTROLLER_ERROR,
                        "ERROR: TRELK Firmware Version Mismatch"},
        DroppedLinkCase{"LinkTimeoutDuringADownload", 100, true, code::AXIS_CONFIG,
                        [](sim::Simulator& s) { s.PullCable(milliseconds(10000)); }, RESULT_OFFLINE,
                        "ERROR: Connection has timed out."},
        // Dropped during the disarm that opens the download: no record is sent after it.
        DroppedLinkCase{"SessionMismatchDuringTheDisarmOfADownload", 2000, true, code::ARM,
                        [](sim::Simulator& s) { s.NextStatusReplySessionId(s.SessionId() + 1); },
                        RESULT_SESSION_MISMATCH, "ERROR: Session ID Mismatch. Morvo Connection closed"}),
    [](const testing::TestParamInfo<DroppedLinkCase>& info) { return std::string(info.param.name); });

TEST_F(TwoThreads, ConnectionBesideARunningExchangeCompletesAndTheExchangeTakesOver) {
    StartSimulator();
    std::atomic<bool> stop{false};
    std::atomic<int> failuresWhileOnline{0};
    std::thread cyclic([&] {
        while (!stop.load()) {
            const bool wasOnline = IsOnline();
            // Offline (before the connection) the exchange refuses; online it must not
            // find a link timeout that belongs to no connection yet.
            if (zelCmdDataExchange() != RESULT_OK && wasOnline) failuresWhileOnline.fetch_add(1);
            std::this_thread::sleep_for(milliseconds(1));
        }
    });
    // A fresh library: link timeout 0 and no reply time, until the connection sets them.
    const int32_t connected = zelAPIConnect("", 10, 2000);
    const auto deadline = std::chrono::steady_clock::now() + WAIT_FOR_SIMULATOR;
    const std::size_t requestsAtConnect = simulator->ReceivedWithCode(code::STATUS).size();
    while (simulator->ReceivedWithCode(code::STATUS).size() < requestsAtConnect + 20 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(1));
    }
    stop.store(true);
    cyclic.join();

    EXPECT_EQ(connected, RESULT_OK) << JoinedNotifications();
    EXPECT_TRUE(IsOnline());
    EXPECT_EQ(failuresWhileOnline.load(), 0) << JoinedNotifications();
    EXPECT_GE(simulator->ReceivedWithCode(code::STATUS).size(), requestsAtConnect + 20);
}

}  // namespace
