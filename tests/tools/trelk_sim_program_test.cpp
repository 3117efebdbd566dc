// The trelk-sim program with trelkctl: both run as children, as a user runs them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <functional>
#include <vector>
#include <optional>
#include <string>
#include <thread>

#include "sim/console_commands.h"
#include "tests/support/private_network.h"
#include "tests/tools/child_process.h"
#include "tests/tools/test_folder.h"

namespace trelk::test {
namespace {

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
// slow: a whole session over a lossy, slow link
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
// slow: link timeouts and reconnections of a program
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
          Case{"--power-cycle", "300:100", "1000", "as after its power was cycled; link closed; connecting again"}}) {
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


// A controller whose firmware needs another FPGA is refused at the first answer, with
// the reason, instead of being searched for again until the connect timeout.
TEST(TrelkSimProgram, IncompatibleControllerEndsTheConnectionAtTheFirstRefusalWithTheReason) {
    const std::filesystem::path folder = TestFolder();
    ChildProcess simulator(folder, "trelk-sim");
    ASSERT_TRUE(simulator.Start(TRELK_SIM_PROGRAM, {"--fpga", "4710", "--no-input"}));
    const TrelkctlResult session =
        RunTrelkctl(folder, {"--config", TRELK_TOOLS_TEST_CONFIG, "--connect-timeout", "20", "status"});
    EXPECT_EQ(session.exitStatus, 1) << session.out << session.err;
    EXPECT_NE(session.err.find("controller a1b2c3 at 127.0.0.1 is incompatible, the library does not connect to it: "
                               "firmware 0801 needs an FPGA other than 4710 [RESULT_OFFLINE (1)]"),
              std::string::npos)
        << session.err;
    const std::string refusal = "must have the compatible FPGA version";
    const std::size_t first = session.out.find(refusal);
    EXPECT_NE(first, std::string::npos) << session.out;
    EXPECT_EQ(session.out.find(refusal, first + 1), std::string::npos) << "searched again:\n" << session.out;
    EXPECT_EQ(session.err.find("answered within"), std::string::npos) << session.err;
    StopOnCtrlC(simulator);
}

bool Eventually(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// A second client connecting takes the controller over; the first one says so and
// ends, and a watch does not take the controller back.
// slow: two sessions of the program one after the other
TEST(TrelkSimProgram, SecondClientTakesTheControllerOverAndTheFirstSaysSo) {
    const std::filesystem::path folder = TestFolder();
    struct Case {
        const char* name;
        std::vector<std::string> first;
        const char* running;  // in the first client's output once its command runs
        const char* ending;   // after the reason on its standard error
        // Another program of this host: it takes the controller over only when told to.
        std::vector<std::string> second = {"--take-over", "status"};
    };
    const std::vector<Case> cases = {
        {"move", {"arm", "move", "X", "500", "--speed", "600", "status"}, "Starting motion", " [RESULT_SESSION_MISMATCH (6)]"},
        {"watch", {"watch", "6", "--interval", "100", "status"}, "> watch",
         "; the watch does not take the controller back [RESULT_SESSION_MISMATCH (6)]"},
        {"two watches", {"watch", "6", "--interval", "100", "status"}, "> watch",
         "; the watch does not take the controller back [RESULT_SESSION_MISMATCH (6)]",
         {"--take-over", "watch", "1", "--interval", "100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tag = std::string(c.name) == "two watches" ? "watches" : c.name;
        ChildProcess simulator(folder, "trelk-sim-" + tag);
        ASSERT_TRUE(simulator.Start(TRELK_SIM_PROGRAM, {"--no-input"}));
        ChildProcess first(folder, "first-" + tag);
        std::vector<std::string> arguments = {"--config", TRELK_TOOLS_TEST_CONFIG};
        arguments.insert(arguments.end(), c.first.begin(), c.first.end());
        ASSERT_TRUE(first.Start(TRELKCTL_PROGRAM, arguments));
        ASSERT_TRUE(Eventually([&] { return first.Stdout().find(c.running) != std::string::npos; }))
            << first.Stdout() << first.Stderr();

        std::vector<std::string> secondArguments = {"--config", TRELK_TOOLS_TEST_CONFIG};
        secondArguments.insert(secondArguments.end(), c.second.begin(), c.second.end());
        const TrelkctlResult second = RunTrelkctl(folder, secondArguments);
        EXPECT_EQ(second.exitStatus, 0) << second.out << second.err;
        const std::optional<int> firstExit = first.WaitForExit(std::chrono::seconds(20));
        ASSERT_TRUE(firstExit.has_value()) << first.Stdout();
        EXPECT_EQ(*firstExit, 6) << first.Stdout() << first.Stderr();
        EXPECT_NE(first.Stderr().find(": another host opened a session with the controller (connecting takes a "
                                      "controller over: it disarms it and downloads its configuration); link closed" +
                                      std::string(c.ending)),
                  std::string::npos)
            << first.Stderr();
        EXPECT_EQ(first.Stdout().find("connected again"), std::string::npos) << first.Stdout();
        EXPECT_EQ(first.Stdout().find("axis  position"), std::string::npos) << "a command after the failure ran";
        // The first client connected once and never again: one download only.
        const std::string out = first.Stdout();
        const std::string download = "Configuration Downloaded Success";
        EXPECT_EQ(out.find(download, out.find(download) + 1), std::string::npos) << out;
        StopOnCtrlC(simulator);
    }
}


// Two programs of one host: the second passes over the controller the first holds and
// names it, and the first carries on undisturbed; with --take-over the second takes
// it; and once the holder has ended, however, the controller is free again.
// slow: four trelkctl sessions, a move among them
TEST(TrelkSimProgram, AControllerAnotherProgramOfThisHostHoldsIsRefusedUnlessTakenOver) {
    const std::filesystem::path folder = TestFolder();
    ChildProcess simulator(folder, "trelk-sim");
    ASSERT_TRUE(simulator.Start(TRELK_SIM_PROGRAM, {"--no-input"}));
    const std::vector<std::string> config = {"--config", TRELK_TOOLS_TEST_CONFIG};
    auto with = [&](std::vector<std::string> words) {
        words.insert(words.begin(), config.begin(), config.end());
        return words;
    };

    // A moves; B's status is refused at once, naming A, and A's move ends on its target.
    ChildProcess mover(folder, "mover");
    ASSERT_TRUE(mover.Start(TRELKCTL_PROGRAM, with({"arm", "move", "X", "60", "--speed", "3000", "--accel", "500",
                                                    "status", "disarm"})));
    ASSERT_TRUE(Eventually([&] { return mover.Stdout().find("Starting motion") != std::string::npos; }))
        << mover.Stdout() << mover.Stderr();
    const TrelkctlResult refused = RunTrelkctl(folder, with({"status"}));
    EXPECT_EQ(refused.exitStatus, 1) << refused.out << refused.err;
    EXPECT_NE(refused.err.find("the controller at 127.0.0.1 is held by another program of this host"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("--take-over connects all the same"), std::string::npos) << refused.err;
#ifndef _WIN32
    // The holder is named where the system tells.
    EXPECT_NE(refused.err.find("host, trelkctl (pid "), std::string::npos) << refused.err;
#endif
    EXPECT_EQ(refused.out.find("axis  position"), std::string::npos) << "the refused status ran";
    const std::optional<int> moved = mover.WaitForExit(std::chrono::seconds(30));
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(*moved, 0) << mover.Stdout() << mover.Stderr();
    EXPECT_NE(mover.Stdout().find("X 60.0000 -> 60.0000  done"), std::string::npos) << mover.Stdout();

    // Taken over: the watching holder's session ends, the newcomer's status runs.
    ChildProcess watcher(folder, "watcher");
    ASSERT_TRUE(watcher.Start(TRELKCTL_PROGRAM, with({"watch", "60", "--interval", "100"})));
    ASSERT_TRUE(Eventually([&] { return watcher.Stdout().find("> watch") != std::string::npos; }))
        << watcher.Stdout() << watcher.Stderr();
    const TrelkctlResult taken = RunTrelkctl(folder, with({"--take-over", "status"}));
    EXPECT_EQ(taken.exitStatus, 0) << taken.out << taken.err;
    EXPECT_NE(taken.out.find("is taken over from another program of this host"), std::string::npos) << taken.out;
    const std::optional<int> watched = watcher.WaitForExit(std::chrono::seconds(20));
    ASSERT_TRUE(watched.has_value());
    EXPECT_EQ(*watched, 6) << watcher.Stdout() << watcher.Stderr();

    // A holder killed outright leaves nothing behind: the next program connects without a flag.
    ChildProcess killed(folder, "killed");
    ASSERT_TRUE(killed.Start(TRELKCTL_PROGRAM, with({"watch", "60", "--interval", "100"})));
    ASSERT_TRUE(Eventually([&] { return killed.Stdout().find("> watch") != std::string::npos; }))
        << killed.Stdout() << killed.Stderr();
    ASSERT_TRUE(killed.Kill());
    ASSERT_TRUE(killed.WaitForExit(std::chrono::seconds(10)).has_value());
    const TrelkctlResult after = RunTrelkctl(folder, with({"status"}));
    EXPECT_EQ(after.exitStatus, 0) << after.out << after.err;
    EXPECT_NE(after.out.find("axis  position"), std::string::npos) << after.out;

    StopOnCtrlC(simulator);
}

// A wrong command line ends with status 2, as the manual page says, and one line that
// names the value (no range printed with the limits of a double).
TEST(TrelkSimProgram, WrongOptionsExitWithTwoAndSayWhy) {
    const std::filesystem::path folder = TestFolder();
    struct Case {
        std::vector<std::string> arguments;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, "trelk-sim: The following argument was not expected: --bogus"},
        {{"--latency-us", "abc"}, "trelk-sim: --latency-us: 'abc' is not a number of 0 or more"},
        {{"--latency-us", "-5"}, "trelk-sim: --latency-us: '-5' is not a number of 0 or more"},
        {{"--drop-percent", "200"}, "trelk-sim: --drop-percent: Value 200 not in range 0 to 100"},
        {{"--drop-percent", "x"}, "trelk-sim: --drop-percent: 'x' is not a number"},
        {{"--serial", "zz"}, "trelk-sim: --serial 'zz' is not a hexadecimal number of at most 8 digits"},
        {{"--cable-pull", "5000"}, "trelk-sim: --cable-pull '5000' is not AFTER:MS in milliseconds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front() + (c.arguments.size() > 1 ? " " + c.arguments[1] : ""));
        ChildProcess simulator(folder, "trelk-sim");
        ASSERT_TRUE(simulator.Start(TRELK_SIM_PROGRAM, c.arguments));
        const std::optional<int> exitStatus = simulator.WaitForExit(std::chrono::seconds(10));
        ASSERT_TRUE(exitStatus.has_value());
        const std::string errors = simulator.Stderr();
        EXPECT_EQ(*exitStatus, 2) << errors;
        EXPECT_EQ(errors.rfind(c.reason, 0), 0u) << errors;
        EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
        EXPECT_LT(errors.size(), 160u) << errors;
    }
}

#ifdef TRELK_MAN_DIR
std::string ManPage(const char* name) {
    std::ifstream file(std::filesystem::path(TRELK_MAN_DIR) / name);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The manual page lists every console command the simulator's own help lists.
TEST(TrelkSimManualPage, ListsEveryConsoleCommand) {
    const std::string page = ManPage("trelk-sim.1");
    ASSERT_FALSE(page.empty());
    std::istringstream help(sim::ConsoleHelp() + "\n  controller [<n> [<command>]]");
    std::string line;
    int commands = 0;
    while (std::getline(help, line)) {
        if (line.rfind("  ", 0) != 0 || line.size() < 3 || line[2] == ' ') continue;
        const std::string command = line.substr(2, line.find(' ', 2) - 2);
        ++commands;
        EXPECT_NE(page.find("\\fB" + command + "\\fR"), std::string::npos) << command;
    }
    EXPECT_GE(commands, 12);
    EXPECT_NE(page.find("2 for a wrong option"), std::string::npos);
}

// trelkctl's manual page shows each example as a paragraph of its own, and each
// command's examples below it.
TEST(TrelkctlManualPage, EveryExampleIsAParagraphOfItsOwn) {
    const std::string page = ManPage("trelkctl.1");
    const std::size_t examples = page.find(".SH EXAMPLES\n");
    ASSERT_NE(examples, std::string::npos);
    const std::string section = page.substr(examples, page.find(".SH", examples + 1) - examples);
    std::istringstream lines(section);
    std::string line, previous;
    int count = 0;
    while (std::getline(lines, line)) {
        if (line.rfind("trelkctl ", 0) == 0) {
            ++count;
            EXPECT_EQ(previous, ".nf") << line;
        }
        previous = line;
    }
    EXPECT_GE(count, 4);
    const std::size_t move = page.find(".SS move\n");
    ASSERT_NE(move, std::string::npos);
    EXPECT_NE(page.find("Examples:\n.PP\n.nf\ntrelkctl arm move X 10 \\-\\-speed 600 disarm\n.fi", move), std::string::npos);
}
#endif

}  // namespace
}  // namespace trelk::test
