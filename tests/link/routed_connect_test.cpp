// A controller behind a router: three network namespaces inside the test's own
// private one, a host on 10.1.0.0/24, a router that forwards (directed broadcasts
// too) and a controller on 10.2.0.0/24. The broadcast of the plain connect cannot
// reach the controller; a connect that names its address, its network's broadcast
// address or its host name does, and everything after the connect crosses the router.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TRELKMotionControlAPI.h"
#include "sim/simulator.h"
#include "tests/support/context_session.h"
#include "tests/support/network_namespaces.h"
#include "tests/support/private_network.h"

using namespace trelk;
using trelk::test::Context;
using trelk::test::NetworkNamespace;
using trelk::test::RunCommand;

namespace {

constexpr int AXIS_X = 0;
constexpr int MOVE_ABSOLUTE = 4;
constexpr double X_COUNTS_PER_UNIT = 100.0;  // of TRELK_TEST_CONFIG
constexpr const char* CONTROLLER = "10.2.0.7";
constexpr const char* CONTROLLER_NAME = "cell-7.plant.test";

bool Contains(const std::vector<std::string>& texts, const std::string& part) {
    for (const std::string& text : texts)
        if (text.find(part) != std::string::npos) return true;
    return false;
}

// The controller has taken in the session close (which nothing acknowledges), or ten seconds passed.
bool SessionClosed(const sim::Simulator& simulator) {
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
         std::chrono::steady_clock::now() < deadline; std::this_thread::sleep_for(std::chrono::milliseconds(1)))
        if (simulator.SessionId() == 0) return true;
    return false;
}

class RoutedNetwork : public testing::Test {
protected:
    void SetUp() override {
        if (const char* why = trelk::test::ExtraNetworksUnavailable()) GTEST_SKIP() << why;
        // The resolver's answer for the controller's name comes from a hosts file of the test's.
        const std::filesystem::path hosts = std::filesystem::temp_directory_path() /
                                            ("trelk-routed-hosts-" + std::to_string(::getpid()));
        std::ofstream(hosts) << "127.0.0.1 localhost\n" << CONTROLLER << " " << CONTROLLER_NAME << "\n";
        hostsUnavailable_ = trelk::test::UseHostsFile(hosts.string());
        std::filesystem::remove(hosts);  // the mount keeps what it covers /etc/hosts with

        ASSERT_TRUE(router_.ok() && controller_.ok());
        ASSERT_TRUE(RunCommand("ip link add trelkh0 type veth peer name trelkr0 netns " + router_.Pid() +
                               " && ip addr add 10.1.0.1/24 dev trelkh0 && ip link set trelkh0 up"
                               " && ip route add 10.2.0.0/24 via 10.1.0.254"));
        ASSERT_TRUE(router_.Run("ip addr add 10.1.0.254/24 dev trelkr0 && ip link set trelkr0 up"
                                " && ip link add trelkr1 type veth peer name trelkc0 netns " + controller_.Pid() +
                                " && ip addr add 10.2.0.254/24 dev trelkr1 && ip link set trelkr1 up"
                                " && echo 1 > /proc/sys/net/ipv4/ip_forward"
                                " && for c in all trelkr0 trelkr1; do echo 1 > /proc/sys/net/ipv4/conf/$c/bc_forwarding;"
                                " done"));
        ASSERT_TRUE(controller_.Run(std::string("ip addr add ") + CONTROLLER +
                                    "/24 dev trelkc0 && ip link set trelkc0 up && ip route add default via 10.2.0.254"));
        sim::Options options;
        options.address = CONTROLLER;
        options.identity.serial = 0x00A1B2C3;
        bool started = false;
        ASSERT_TRUE(controller_.Within([&] {
            simulator_ = std::make_unique<sim::Simulator>(options);
            started = simulator_->Start();
        }));
        ASSERT_TRUE(started) << "the simulator cannot serve " << CONTROLLER << " in its namespace";
    }
    void TearDown() override {
        if (simulator_) simulator_->Stop();
    }

    static void Load(Context& context) {
        ASSERT_EQ(zelxAPILoadXMLConfig(*context, TRELK_TEST_CONFIG), RESULT_OK) << context.Joined();
        context.Drain();
    }

    NetworkNamespace router_;
    NetworkNamespace controller_;
    std::unique_ptr<sim::Simulator> simulator_;
    const char* hostsUnavailable_ = nullptr;
};

}  // namespace

// slow: every address that does not answer is polled for 100 ms
TEST_F(RoutedNetwork, ConnectsWhereTheListPointsAndNowhereElse) {
    struct Case {
        const char* name;
        const char* controllers;
        const char* serial;
        int result;
        const char* posted;  // part of a notification the connect posts ("" for none required)
        bool sends;          // whether anything may reach the controller
    };
    const std::vector<Case> cases = {
        {"broadcast on every adapter", "", "", RESULT_OFFLINE, "", false},
        {"the controller's address", CONTROLLER, "", RESULT_OK, "IP: 10.2.0.7 Adapter: 10.1.0.1", true},
        {"its network's directed broadcast", "10.2.0.255", "", RESULT_OK, "IP: 10.2.0.7 Adapter: 10.1.0.1", true},
        {"its host name", CONTROLLER_NAME, "", RESULT_OK, "IP: 10.2.0.7 Adapter: 10.1.0.1", true},
        {"another serial number", CONTROLLER, "c0ffee", RESULT_OFFLINE, "", true},
        {"an address where nothing answers", "10.2.0.9", "", RESULT_OFFLINE, "", false},
        {"a list whose second entry answers", "10.2.0.9, 10.2.0.7", "a1b2c3", RESULT_OK, "IP: 10.2.0.7", true},
        {"a network without a route", "10.3.0.1", "", RESULT_OFFLINE, "This host has no route to 10.3.0.1", false},
        {"digits that are no address", "10.2.0", "", RESULT_INVALID_ARGUMENT,
         "Controller address '10.2.0' is not an IPv4 address", false},
        {"a name that does not resolve", "10.2.0.7,no-such-cell.invalid", "", RESULT_INVALID_ARGUMENT,
         "Controller host name 'no-such-cell.invalid' does not resolve", false},
        {"an empty entry", "10.2.0.7,,10.2.0.9", "", RESULT_INVALID_ARGUMENT, "an empty entry", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Under an emulator that runs threads of its own the process cannot have a mount
        // namespace of its own, and so no hosts file of the test's.
        if (std::string(c.controllers) == CONTROLLER_NAME && hostsUnavailable_) {
            std::printf("the connect by host name not checked: %s\n", hostsUnavailable_);
            continue;
        }
        Context context;
        Load(context);
        simulator_->ClearReceived();
        EXPECT_EQ(zelxAPIConnectTo(*context, c.controllers, c.serial, 10, 2000, 0), c.result) << context.Joined();
        const std::vector<std::string> posted = context.Drain();
        if (*c.posted) {
            EXPECT_TRUE(Contains(posted, c.posted)) << context.Joined();
        }
        std::uint8_t online = 0;
        zelxStatusIsOnline(*context, &online);
        EXPECT_EQ(online, c.result == RESULT_OK ? 1 : 0);
        if (!c.sends) {
            EXPECT_TRUE(simulator_->Received().empty()) << simulator_->Received().size() << " datagrams";
        }
        if (c.result == RESULT_OK) {
            EXPECT_NE(simulator_->SessionId(), 0u);
            EXPECT_EQ(context.Serial(), "a1b2c3");
        }
        zelxAPIDisconnect(*context);
        EXPECT_TRUE(SessionClosed(*simulator_)) << "the session close did not cross the router";
    }
}

TEST_F(RoutedNetwork, EverythingAfterTheConnectCrossesTheRouter) {
    Context context;
    Load(context);
    ASSERT_EQ(zelxAPIConnectTo(*context, CONTROLLER, "", 10, 2000, 0), RESULT_OK) << context.Joined();
    context.Drain();
    EXPECT_NE(simulator_->AxisConfigRecord(AXIS_X).size(), 0u) << "no configuration downloaded";

    ASSERT_EQ(zelxCmdArm(*context, 0), RESULT_OK) << context.Joined();
    ASSERT_TRUE(context.ExchangeUntil([&] { return context.Armed(); })) << context.Joined();
    ASSERT_EQ(zelxCmdExecuteMove(*context, AXIS_X, 12.5, 3000.0, 500.0, MOVE_ABSOLUTE, 5), RESULT_OK)
        << context.Joined();
    ASSERT_TRUE(context.ExchangeUntil([&] {
        std::uint8_t done = 0;
        return zelxStatusIsMotionDone(*context, AXIS_X, 5, &done) == RESULT_OK && done == 1;
    })) << context.Joined();
    double position = 0.0;
    ASSERT_EQ(zelxStatusGetAxisPosition(*context, AXIS_X, &position), RESULT_OK);
    EXPECT_NEAR(position, 12.5, 1e-9);
    EXPECT_EQ(simulator_->Position(AXIS_X), std::lround(12.5 * X_COUNTS_PER_UNIT));

    // An output travels with the status requests and comes back in the replies.
    ASSERT_EQ(zelxCmdSetDigitalOutput(*context, 11, 2, 1), RESULT_OK);
    EXPECT_TRUE(context.ExchangeUntil([&] {
        std::uint8_t on = 0;
        return zelxStatusGetDigitalOutput(*context, 11, 2, &on) == RESULT_OK && on == 1;
    })) << context.Joined();

    // Disarmed, the configuration downloads again over the same route.
    ASSERT_EQ(zelxCmdDisarm(*context), RESULT_OK) << context.Joined();
    // The exchange that sees the disarm reports it (RESULT_CONTROLLER_ERROR), hence no ExchangeUntil.
    for (int exchange = 0; exchange < 1000 && context.Armed(); ++exchange) {
        zelxCmdDataExchange(*context);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_FALSE(context.Armed()) << context.Joined();
    simulator_->ClearReceived();
    EXPECT_EQ(zelxAPIDownloadConfig(*context), RESULT_OK) << context.Joined();
    EXPECT_FALSE(simulator_->Received().empty());

    zelxAPIDisconnect(*context);
    EXPECT_TRUE(SessionClosed(*simulator_));
}

// slow: a search that passes over the held controller polls to its end
TEST_F(RoutedNetwork, AControllerAnotherContextHoldsIsPassedOverAcrossTheRouterToo) {
    Context holder, newcomer;
    Load(holder);
    Load(newcomer);
    ASSERT_EQ(zelxAPIConnectTo(*holder, CONTROLLER, "", 10, 2000, 0), RESULT_OK) << holder.Joined();
    const std::uint32_t session = simulator_->SessionId();
    // Taking over is about other programs: within the process the claim holds all the same.
    EXPECT_EQ(zelxAPIConnectTo(*newcomer, CONTROLLER, "", 10, 2000, TRELK_CONNECT_TAKE_OVER), RESULT_OFFLINE);
    EXPECT_TRUE(Contains(newcomer.Drain(), "TRELK with IP: 10.2.0.7 is held by another context of this process"));
    EXPECT_EQ(simulator_->SessionId(), session);
    EXPECT_TRUE(holder.ExchangeUntil([] { return true; })) << holder.Joined();
}

#if defined(TRELKCTL_PROGRAM) && defined(TRELK_SIM_PROGRAM)
// What a user runs: trelk-sim serving an address of the far subnet, trelkctl told
// where it is.
// slow: two whole trelkctl sessions with trelk-sim as a program
TEST_F(RoutedNetwork, TrelkctlReachesTheTrelkSimProgramOnTheFarSubnet) {
    simulator_->Stop();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("trelk-routed-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string sim = (folder / "sim").string();
    ASSERT_TRUE(controller_.Run(std::string(TRELK_SIM_PROGRAM) + " --address " + CONTROLLER + " --no-input >" + sim +
                                ".out 2>&1 & echo $! >" + sim + ".pid"));
    auto read = [](const std::string& path) {
        std::ifstream file(path);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    bool serving = false;
    for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !serving && std::chrono::steady_clock::now() < deadline;
         std::this_thread::sleep_for(std::chrono::milliseconds(10)))
        serving = read(sim + ".out").find("serving") != std::string::npos;
    // Ended by its process id however the test ends: a background job of a shell ignores
    // Ctrl-C, and trelk-sim takes a termination request for a quit it does not get here.
    struct StopOnExit {
        std::string pid;
        ~StopOnExit() {
            if (!pid.empty()) (void)!std::system(("kill -KILL " + pid + " 2>/dev/null").c_str());
        }
    } const stop{read(sim + ".pid").substr(0, read(sim + ".pid").find_first_of("\n"))};
    ASSERT_TRUE(serving) << read(sim + ".out");

    const std::string out = (folder / "trelkctl").string();
    auto trelkctl = [&](const std::string& options) {
        const std::string command = std::string(TRELKCTL_PROGRAM) + " --config " + TRELK_TEST_CONFIG + " " +
                                    options + " >" + out + ".out 2>" + out + ".err";
        return std::system(command.c_str()) == 0;
    };
    EXPECT_TRUE(trelkctl(std::string("--controller 10.2.0.9,") + CONTROLLER + " arm move X 2 --speed 600 status disarm"))
        << read(out + ".out") << read(out + ".err");
    EXPECT_NE(read(out + ".out").find("IP: 10.2.0.7 Adapter: 10.1.0.1"), std::string::npos) << read(out + ".out");
    EXPECT_NE(read(out + ".out").find("X 2.0000 -> 2.0000  done"), std::string::npos) << read(out + ".out");
    // Without --controller the broadcast stays on this host's own networks.
    EXPECT_FALSE(trelkctl("--connect-timeout 0.2 status"));
    EXPECT_NE(read(out + ".err").find("no controller answered"), std::string::npos) << read(out + ".err");

    std::filesystem::remove_all(folder);
}
#endif
