// The trelk-sim program with trelkctl: both run as children, as a user runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "tests/support/private_network.h"
#include "tests/tools/child_process.h"

namespace trelk::test {
namespace {

std::filesystem::path TestFolder() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path folder =
        std::filesystem::path(TRELK_TOOLS_TEST_DIR) / (std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// trelk-sim ends cleanly on Ctrl-C. Where no Ctrl-C can be sent it is ended by force,
// and the output says that this part went unchecked.
void StopOnCtrlC(ChildProcess& simulator) {
    if (const char* why = InterruptUnavailable()) {
        std::printf("trelk-sim's end on Ctrl-C not checked: %s\n", why);
        ASSERT_TRUE(simulator.Kill());
        ASSERT_TRUE(simulator.WaitForExit(std::chrono::seconds(10)).has_value());
        return;
    }
    ASSERT_TRUE(simulator.Interrupt());
    const std::optional<int> simulatorExit = simulator.WaitForExit(std::chrono::seconds(10));
    ASSERT_TRUE(simulatorExit.has_value()) << "trelk-sim did not stop on Ctrl-C";
    EXPECT_EQ(*simulatorExit, 0) << simulator.Stdout() << simulator.Stderr();
}

// Lost datagrams cost the status exchange nothing and the connection a retry; no
// acknowledged command runs here, since the library never resends one.
TEST(TrelkSimProgram, SlowLossyLinkStillCompletesASession) {
    const std::filesystem::path folder = TestFolder();
    for (const char* seed : {"1", "2"}) {
        SCOPED_TRACE(std::string("seed ") + seed);
        ChildProcess simulator(folder, std::string("trelk-sim-") + seed);
        ASSERT_TRUE(simulator.Start(TRELK_SIM_PROGRAM, {"--serial", "00C0FFEE", "--latency-us", "20000",
                                                        "--drop-percent", "5", "--seed", seed, "--no-input"}));
        const TrelkctlResult session =
            RunTrelkctl(folder, {"--config", TRELK_TOOLS_TEST_CONFIG, "--serial", "c0ffee", "--connect-timeout", "20",
                                 "out", "11", "1", "on", "watch", "1", "--interval", "250", "status"});
        EXPECT_EQ(session.exitStatus, 0) << session.out << session.err;
        EXPECT_NE(session.out.find("connected to controller c0ffee"), std::string::npos) << session.out;
        EXPECT_NE(session.out.find("output 11.1 on"), std::string::npos) << session.out;
        // Port 11 in the table: no input, output 1 on as the controller reports it.
        EXPECT_NE(session.out.find("\n11    0000000000000000      01000000"), std::string::npos) << session.out;
        EXPECT_GE(std::count(session.out.begin(), session.out.end(), '\n'), 4);

        StopOnCtrlC(simulator);
    }
}

// The second controller of the program answers the same discovery; a serial filter picks it
// for a session.
TEST(TrelkSimProgram, SerialFilterPicksTheSecondController) {
    if (const char* why = SecondLoopbackSourceUnavailable()) GTEST_SKIP() << why;
    const std::filesystem::path folder = TestFolder();
    ChildProcess simulator(folder, "trelk-sim");
    ASSERT_TRUE(simulator.Start(TRELK_SIM_PROGRAM,
                                {"--second-address", "127.0.0.2", "--second-serial", "00C0FFEE", "--no-input"}));
    struct Case {
        const char* filter;
        const char* serial;
        const char* address;
    };
    for (const Case& c : {Case{"c0ffee", "c0ffee", "IP: 127.0.0.2 "}, Case{"a1b2c3", "a1b2c3", "IP: 127.0.0.1 "}}) {
        SCOPED_TRACE(c.filter);
        const TrelkctlResult session =
            RunTrelkctl(folder, {"--config", TRELK_TOOLS_TEST_CONFIG, "--serial", c.filter, "status"});
        EXPECT_EQ(session.exitStatus, 0) << session.out << session.err;
        EXPECT_NE(session.out.find(std::string("connected to controller ") + c.serial), std::string::npos) << session.out;
        EXPECT_NE(session.out.find(c.address), std::string::npos) << session.out;
    }
    // discover lists both, each with the address it answers from.
    const TrelkctlResult listing = RunTrelkctl(folder, {"discover"});
    EXPECT_EQ(listing.exitStatus, 0) << listing.out << listing.err;
    EXPECT_NE(listing.out.find("\na1b2c3    127.0.0.1        127.0.0.1"), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find("\nc0ffee    127.0.0.2        127.0.0.1"), std::string::npos) << listing.out;
    EXPECT_NE(listing.out.find("2 controllers answered on 1 network"), std::string::npos) << listing.out;
    StopOnCtrlC(simulator);
}

// Faults planned on the command line start after the session opens; the watch
// rides them out by connecting again.
TEST(TrelkSimProgram, PlannedFaultsTakeTheLinkDownAndTheWatchConnectsAgain) {
    const std::filesystem::path folder = TestFolder();
    struct Case {
        const char* option;
        const char* plan;
        const char* linkTimeout;  // well below the cable pull, well above the power cut
        const char* loss;         // trelkctl's line for the lost link
    };
    for (const Case& c :
         {Case{"--cable-pull", "300:800", "200", "the link to the controller was lost; connecting again"},
          Case{"--power-cycle", "300:100", "1000",
               "the controller answered for another session; link closed; connecting again"}}) {
        SCOPED_TRACE(c.option);
        ChildProcess simulator(folder, std::string("trelk-sim") + c.option);
        ASSERT_TRUE(simulator.Start(TRELK_SIM_PROGRAM, {c.option, c.plan, "--no-input"}));
        const TrelkctlResult session = RunTrelkctl(
            folder, {"--config", TRELK_TOOLS_TEST_CONFIG, "--link-timeout", c.linkTimeout, "watch", "2.5", "--interval", "250"});
        EXPECT_EQ(session.exitStatus, 0) << session.out << session.err;
        const std::size_t lost = session.out.find(c.loss);
        EXPECT_NE(lost, std::string::npos) << session.out;
        EXPECT_NE(session.out.find("connected again to controller a1b2c3", lost), std::string::npos) << session.out;
        StopOnCtrlC(simulator);
    }
}

}  // namespace
}  // namespace trelk::test
