// Connecting again by itself after the link dropped: a pulled cable and a power
// cycle are ridden out (link lost, attempts, connected again, the configuration
// downloaded again, disarmed, positions read), another host's session and a
// firmware refusal are left alone. The steps the exchange thread takes while
// offline run here on the test's thread, one call at a time.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "orchestration/connect.h"
#include "api/export_guard.h"
#include "orchestration/lifecycle.h"
#include "orchestration/reconnection.h"
#include "base/library.h"
#include "commands/arm.h"
#include "commands/motion.h"
#include "link/data_exchange.h"
#include "link/session.h"
#include "sim/protocol.h"
#include "sim/simulator.h"
#include "tests/support/controller_fixture.h"

namespace trelk {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int AXIS_X = 0;
constexpr int MOVE_ABSOLUTE = 4;

class Reconnection : public testing::Test {
protected:
    void SetUp() override {
        InitializeLibrary(library_);
        test::FillConfiguration(library_.state);
        ASSERT_TRUE(simulator_.Start());
    }
    void TearDown() override {
        ResetControllerState(library_.state);
        simulator_.Stop();
    }

    ResultCode Exchange() {
        return DataExchange(library_.state.link, library_.state.status, library_.state.counterFrequency,
                            library_.notifier);
    }
    // Every notification posted since the last call, oldest first.
    std::vector<std::string> Posted() {
        std::vector<std::string> texts;
        char buffer[1024];
        for (std::int32_t length = 1;;) {
            ReadLastNotification(library_.notifier, buffer, &length);
            if (length == 0) break;
            texts.insert(texts.begin(), std::string(buffer, static_cast<std::size_t>(length)));
        }
        return texts;
    }
    static std::string Joined(const std::vector<std::string>& texts) {
        std::string all;
        for (const std::string& text : texts) all += "\n  " + text;
        return all;
    }
    static bool Has(const std::vector<std::string>& texts, const std::string& part) {
        for (const std::string& text : texts)
            if (text.find(part) != std::string::npos) return true;
        return false;
    }

    // Connected with reconnection on, armed, X on its way to a far target.
    void ConnectArmAndMove(std::int32_t linkTimeout) {
        ExchangeHandOff none;
        ASSERT_EQ(ConnectTo(library_, ConnectPlace{"127.0.0.1", false}, "", 10, linkTimeout, none), RESULT_OK)
            << Joined(Posted());
        library_.reconnect.enabled = true;
        LinkRecord& link = library_.state.link;
        StatusRecord& status = library_.state.status;
        ASSERT_EQ(SendArmRequest(link, status, true, 0, library_.notifier, none), RESULT_OK) << Joined(Posted());
        ASSERT_TRUE(ExchangeUntil([&] { return status.image.armed != 0; }));
        ASSERT_EQ(ExecuteMove(link, status, library_.state.config, AXIS_X, 1000.0, 600.0, 500.0, MOVE_ABSOLUTE, 3,
                              library_.notifier, none),
                  RESULT_OK)
            << Joined(Posted());
        ASSERT_TRUE(ExchangeUntil([&] { return simulator_.Position(AXIS_X) != 0; }));
        Posted();
    }

    bool ExchangeUntil(const std::function<bool()>& done) {
        for (const auto deadline = Clock::now() + std::chrono::seconds(5); Clock::now() < deadline;) {
            if (Exchange() != RESULT_OK) return false;
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    // Exchanges every 5 ms until the link drops; the drop noted as the exchange thread notes it.
    ResultCode ExchangeUntilDropped() {
        for (const auto deadline = Clock::now() + std::chrono::seconds(10); Clock::now() < deadline;) {
            const ResultCode result = Exchange();
            if (!library_.state.link.online) {
                NoteLinkDrop(library_, result, Clock::now());
                return result;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return RESULT_OK;
    }

    // The exchange thread's offline steps until the link is up again (or 20 s passed);
    // what they post is gathered as they go (the ring keeps the last ten).
    bool ReconnectUntilOnline(std::vector<std::string>& posted) {
        for (const auto deadline = Clock::now() + std::chrono::seconds(20); Clock::now() < deadline;) {
            ReconnectWhenDue(library_);
            for (std::string& text : Posted()) posted.push_back(std::move(text));
            if (library_.state.link.online) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    Library library_;
    sim::Simulator simulator_;
};

// slow: sits out a cable pulled for 3 s and the back-off of the attempts
TEST_F(Reconnection, APulledCableAndAPowerCycleAreRiddenOutWithoutArming) {
    struct Case {
        const char* name;
        std::int32_t linkTimeout;  // [ms]
        std::function<void(sim::Simulator&)> fault;
        ResultCode drop;
        const char* lost;           // the drop as posted
        bool positionsKept;         // the controller still knows where X is
    };
    const std::vector<Case> cases = {
        {"cable pulled for 3 s", 500, [](sim::Simulator& s) { s.PullCable(std::chrono::milliseconds(3000)); },
         RESULT_OFFLINE, "TRELK link lost (the link timed out): connecting again in 0.5 s", true},
        {"power cycled", 2000, [](sim::Simulator& s) { s.PowerCycle(std::chrono::milliseconds(500)); },
         RESULT_SESSION_MISMATCH, "TRELK link lost (the controller restarted without the session): connecting again",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectArmAndMove(c.linkTimeout);
        const std::uint32_t session = simulator_.SessionId();
        c.fault(simulator_);
        EXPECT_EQ(ExchangeUntilDropped(), c.drop);
        std::vector<std::string> posted = Posted();
        EXPECT_TRUE(Has(posted, c.lost)) << Joined(posted);
        EXPECT_TRUE(library_.reconnect.schedule.Active());

        simulator_.ClearReceived();
        posted.clear();
        ASSERT_TRUE(ReconnectUntilOnline(posted)) << Joined(posted);
        EXPECT_TRUE(Has(posted, "Connecting to TRELK again (attempt 1)")) << Joined(posted);
        EXPECT_TRUE(Has(posted, "TRELK connected again (attempt ")) << Joined(posted);
        EXPECT_TRUE(Has(posted, "Configuration Downloaded Success")) << Joined(posted);
        EXPECT_FALSE(library_.reconnect.schedule.Active());
        // A new session, the configuration downloaded again, and nothing armed it.
        EXPECT_NE(simulator_.SessionId(), session);
        EXPECT_FALSE(simulator_.ReceivedWithCode(sim::protocol::code::AXIS_CONFIG).empty());
        EXPECT_FALSE(simulator_.Armed());
        ASSERT_TRUE(ExchangeUntil([&] { return library_.state.link.statistics.connection.replyCommitted; }));
        EXPECT_EQ(library_.state.status.image.armed, 0);
        // The positions read are the controller's own.
        const std::int32_t counts = simulator_.Position(AXIS_X);
        EXPECT_EQ(counts != 0, c.positionsKept) << counts;
        EXPECT_EQ(library_.state.status.image.position[AXIS_X], counts);
        DisconnectController(library_.state.link, library_.state.status, library_.notifier);
        Posted();
    }
}

// slow: sits out the link timeout and the first attempt's back-off
TEST_F(Reconnection, ACommandDuringAnAttemptIsRefusedAtOnceAndADisconnectWaitsForIt) {
    ConnectArmAndMove(300);
    simulator_.PullCable(std::chrono::milliseconds(60000));
    ASSERT_EQ(ExchangeUntilDropped(), RESULT_OFFLINE);
    Posted();
    std::atomic<bool> stopped{false};
    std::thread exchangeThread([&] {
        while (!stopped.load()) {
            ReconnectWhenDue(library_);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    while (!library_.reconnect.attempting.load()) std::this_thread::yield();
    {
        // Held as an exchange would hold it, the lock keeps the attempt from going on
        // after its discovery poll: it is under way for as long as this scope lasts.
        const std::lock_guard<std::mutex> exchange(library_.exchangeLock);
        ASSERT_TRUE(library_.reconnect.attempting.load());
        bool ran = false;
        EXPECT_EQ(CommandPathExport(library_, "zelCmdArm", [&](ExchangeHandOff&) { ran = true; return RESULT_OK; }),
                  RESULT_OFFLINE);
        EXPECT_FALSE(ran);
    }
    EXPECT_TRUE(Has(Posted(), "ERROR: zelCmdArm Failed. TRELK is offline: the library is connecting to it again"));
    // A disconnect waits for the attempt, then runs, and ends the attempts.
    EXPECT_EQ(CommandPathExport(library_, "zelAPIDisconnect",
                                [&](ExchangeHandOff&) {
                                    DisconnectLibrary(library_);
                                    return RESULT_OK;
                                }),
              RESULT_OK);
    {
        const std::lock_guard<std::mutex> exchange(library_.exchangeLock);
        EXPECT_FALSE(library_.reconnect.schedule.Active());
        EXPECT_FALSE(library_.reconnect.attempting.load());
    }
    stopped.store(true);
    exchangeThread.join();
    EXPECT_FALSE(library_.state.link.online);
}

TEST_F(Reconnection, AnotherHostsSessionAndAFirmwareRefusalAreNotRetried) {
    struct Case {
        const char* name;
        std::function<void(sim::Simulator&)> fault;
        ResultCode drop;
        const char* lost;
    };
    const std::vector<Case> cases = {
        {"another host's session", [](sim::Simulator& s) { s.NextStatusReplySessionId(0x1234567); },
         RESULT_SESSION_MISMATCH,
         "TRELK link lost (another host opened a session with the controller): not connecting again"},
        {"firmware refused", [](sim::Simulator& s) { s.NextStatusReplyFirmwareRefused(); }, RESULT_CONTROLLER_ERROR,
         "TRELK link lost (the controller refused this host's firmware version): not connecting again"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConnectArmAndMove(2000);
        c.fault(simulator_);
        EXPECT_EQ(ExchangeUntilDropped(), c.drop);
        const std::vector<std::string> posted = Posted();
        EXPECT_TRUE(Has(posted, c.lost)) << Joined(posted);
        EXPECT_FALSE(library_.reconnect.schedule.Active());
    }
}

}  // namespace
}  // namespace trelk
