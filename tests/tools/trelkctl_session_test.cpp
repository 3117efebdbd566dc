// trelkctl end to end: the program run as a child against a simulated controller
// on loopback, inside the test's private network.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <set>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sim/protocol.h"
#include "sim/simulator.h"
#include "tests/support/sleep_until_reached.h"
#include "tests/tools/child_process.h"
#include "tests/tools/test_folder.h"

namespace trelk::test {
namespace {

namespace code = sim::protocol::code;

constexpr std::int32_t X_COUNTS_PER_UNIT = 100;
constexpr std::int32_t Y_COUNTS_PER_UNIT = 200;
constexpr std::int32_t Z_COUNTS_PER_UNIT = 50;
constexpr int X = 0, Y = 1, Z = 2;

// Positions of texts in posting order: each must come after the one before.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& parts) {
    std::size_t from = 0;
    for (const std::string& part : parts) {
        const std::size_t at = text.find(part, from);
        ASSERT_NE(at, std::string::npos) << "missing, or out of order: \"" << part << "\" in\n" << text;
        from = at + part.size();
    }
}

template <class Condition>
bool Eventually(Condition condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class TrelkctlTest : public testing::Test {
protected:
    void SetUp() override { folder_ = TestFolder(); }

    void StartSimulator(sim::Options options = {}) {
        simulator_ = std::make_unique<sim::Simulator>(options);
        ASSERT_TRUE(simulator_->Start());
        // Z homes towards its sensor, 4 units above where it starts.
        simulator_->SetHomeSwitchPosition(Z, 4 * Z_COUNTS_PER_UNIT);
    }

    // Session options first, then the commands.
    TrelkctlResult Run(std::vector<std::string> arguments, bool withConfig = true) {
        if (withConfig) arguments.insert(arguments.begin(), {"--config", TRELK_TOOLS_TEST_CONFIG});
        return RunTrelkctl(folder_, arguments);
    }

    std::string WriteScript(const std::string& text) {
        const std::filesystem::path path = folder_ / "session.txt";
        std::ofstream(path) << text;
        return path.string();
    }

    // The session's close is not acknowledged: the datagram trelkctl sent last may be
    // taken in a moment after trelkctl has ended (under wine, more than a moment).
    bool SessionClosed() {
        return Eventually([&] { return simulator_->SessionId() == 0; }, std::chrono::seconds(2));
    }

    std::filesystem::path folder_;
    std::unique_ptr<sim::Simulator> simulator_;
};

TEST_F(TrelkctlTest, ScriptedSessionMovesHomesSwitchesAndEndsDisarmedAndDisconnected) {
    StartSimulator();
    const std::string script = WriteScript(
        "# one session, as a user would keep it in a file\n"
        "arm\n"
        "move X 10 --speed 6000 --accel 2000\n"
        "move Y -2.5 --relative --speed 6000 --accel 2000   # from 0\n"
        "move X -4 --relative --speed 6000 --accel 2000\n"
        "home Z --position 1 --speed 3000 --accel 2000\n"
        "out 11 2 on\n"
        "dac 2.5\n"
        "status\n"
        "disarm\n");
    const TrelkctlResult result = Run({"--script", script});

    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_EQ(result.err, "");
    // The controller holds what the commands asked for, in counts of the configuration.
    EXPECT_EQ(simulator_->Position(X), 6 * X_COUNTS_PER_UNIT);
    EXPECT_EQ(simulator_->Position(Y), -5 * Y_COUNTS_PER_UNIT / 2);
    EXPECT_EQ(simulator_->Position(Z), 1 * Z_COUNTS_PER_UNIT);
    EXPECT_TRUE(simulator_->HomeFound(Z));
    EXPECT_NE(simulator_->OutputsApplied() & (1u << 2), 0u);
    EXPECT_FLOAT_EQ(simulator_->DacVolts(), 2.5f);
    EXPECT_FALSE(simulator_->Armed());
    EXPECT_TRUE(SessionClosed()) << "the session was not closed";

    // trelkctl's own lines and the library's notifications, in the order they happened.
    ExpectInOrder(result.out, {"TRELK Motion Control API (v1.01) Initialized",
                               "XML Configuration Loaded",
                               "Configuration Downloaded Success",
                               "connected to controller a1b2c3",
                               "> arm", "TRELK Armed", "armed",
                               "> move X 10", "Starting motion (ID: ", "X 10.0000 -> 10.0000  done",
                               "> move Y -2.5 --relative", "Y -2.5000 -> -2.5000  done",
                               "> move X -4 --relative", "X 6.0000 -> 6.0000  done",
                               "> home Z", "home found",
                               "> out 11 2 on", "output 11.2 on",
                               "> dac 2.5", "DAC Output Volts set",
                               "> status", "controller a1b2c3: ARMED"});
    // The status table shows the state after the commands: positions in units,
    // home found on Z, output 2 of port 11.
    ExpectInOrder(result.out, {"X", "6.0000", "idle", "\nY", "-2.5000", "\nZ", "1.0000", "found",
                               "\n11    0000000000000000      00100000"});
    ExpectInOrder(result.out, {"> disarm", "TRELK Disarmed", "disarmed", "TRELK is offline"});
}

// slow: a whole session of the program
TEST_F(TrelkctlTest, CommandLineSequenceJogsCancelsAndClears) {
    StartSimulator();
    const TrelkctlResult result = Run({"arm", "jog", "Y", "+", "0.5", "--speed", "1200", "--accel", "2000",  //
                                       "move", "X", "50", "--speed", "600", "--no-wait",                    //
                                       "cancel", "X", "clear-position", "X", "status", "disarm"});
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    // The jog ran about half a second at 20 units/s, then stopped; the move was cut
    // short by the cancel and its position cleared once the axis stood.
    EXPECT_FALSE(simulator_->Moving(Y));
    EXPECT_GT(simulator_->Position(Y), 8 * Y_COUNTS_PER_UNIT);
    EXPECT_LT(simulator_->Position(Y), 11 * Y_COUNTS_PER_UNIT);
    EXPECT_FALSE(simulator_->Moving(X));
    EXPECT_EQ(simulator_->Position(X), 0);
    EXPECT_EQ(simulator_->ReceivedWithCode(code::CANCEL).size(), 2u) << "one to end the jog, one for cancel X";
    ExpectInOrder(result.out, {"> jog Y + 0.5", "stopped", "> move X 50", "started (sequence", "> cancel X",
                               "cancelled X", "> clear-position X", "Resetting axis 0", "position of X cleared",
                               "> status", "\nX               0.0000  idle", "> disarm"});
}

struct FailureCase {
    const char* name;
    std::vector<std::string> arguments;
    std::function<void(sim::Simulator&)> script;
    int exitStatus;
    const char* reason;  // on standard error
    bool refuseBeyondSoftLimits = false;
};

void PrintTo(const FailureCase& failure, std::ostream* out) { *out << failure.name; }

class TrelkctlFailureTest : public TrelkctlTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(TrelkctlFailureTest, EndsWithTheResultCodeDisarmedAndRunsNothingAfterIt) {
    const FailureCase& failure = GetParam();
    sim::Options options;
    options.softLimitRefusal = failure.refuseBeyondSoftLimits;
    StartSimulator(options);
    if (failure.script) failure.script(*simulator_);
    std::vector<std::string> arguments = failure.arguments;
    arguments.push_back("status");  // never reached
    const TrelkctlResult result = Run(arguments);

    EXPECT_EQ(result.exitStatus, failure.exitStatus) << result.out << result.err;
    EXPECT_NE(result.err.find(failure.reason), std::string::npos) << result.err;
    EXPECT_EQ(result.out.find("axis  position"), std::string::npos) << "a command after the failure ran";
    EXPECT_FALSE(simulator_->Armed());
    EXPECT_FALSE(simulator_->Moving(X));
    EXPECT_TRUE(SessionClosed());
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, TrelkctlFailureTest,
    testing::Values(
        FailureCase{"MoveWhileDisarmed", {"move", "X", "1"}, {}, 2, "RESULT_WRONG_ARM_STATE (2)"},
        FailureCase{"MoveBeyondTheSoftLimitOnAControllerThatRefusesIt",
                    {"arm", "move", "X", "1000.5", "--speed", "6000"},
                    {},
                    4,
                    "(controller error 102: the move's target lies beyond a soft limit) [RESULT_CONTROLLER_ERROR (4)]",
                    true},
        // The first arm datagram is the download's disarm; the second is the arm.
        FailureCase{"ArmRefused",
                    {"arm"},
                    [](sim::Simulator& s) { s.RefuseNth(code::ARM, 2, 110); },
                    4,
                    "arm: the controller was not armed (controller error 110: arm without an open session, or for "
                    "another session) [RESULT_CONTROLLER_ERROR (4)]"},
        FailureCase{"MoveAcknowledgementLost",
                    {"arm", "move", "X", "1", "--speed", "6000"},
                    [](sim::Simulator& s) { s.DropNth(code::MOVE, 1); },
                    5,
                    "RESULT_NO_RESPONSE (5)"},
        FailureCase{"DacOutsideTheControllersRange",
                    {"dac", "-5"},
                    {},
                    4,
                    "(controller error 315: DAC voltage outside 0.00 V to 10.00 V) [RESULT_CONTROLLER_ERROR (4)]"},
        // slow: ten download attempts wait out their lost acknowledgements
        FailureCase{"DownloadAcknowledgementsLost",
                    {"arm"},
                    [](sim::Simulator& s) { s.DropNth(code::IO_CONFIG, 0); },
                    7,
                    "acknowledgements of the configuration download were lost: the link is the cause, not the "
                    "configuration file [RESULT_CONFIG_ERROR (7)]"},
        FailureCase{"NoControllerWithThatSerial",
                    {"--serial", "123456", "--connect-timeout", "0.3"},
                    {},
                    1,
                    "no controller with serial 123456 answered"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

// The controller runs a move beyond a soft limit up to the limit and reports it done
// there: trelkctl says where and why it stopped, and fails.
TEST_F(TrelkctlTest, MoveThatStopsAtASoftLimitSaysWhereAndWhyAndFails) {
    StartSimulator();
    const std::filesystem::path config = folder_ / "soft_limits.xml";
    std::ofstream(config) << "<TRELKConfig><X-Axis><CountsPerUnit>100</CountsPerUnit><Limits>"
                             "<SoftLimitEnable>1</SoftLimitEnable><SoftLimitHi>300</SoftLimitHi>"
                             "<SoftLimitLo>-200</SoftLimitLo></Limits></X-Axis></TRELKConfig>";
    struct Case {
        const char* target;
        const char* reason;
    };
    for (const Case& c : {Case{"1e9", "X stopped at 3.0000, short of its target 1000000000.0000: it stopped at the "
                                      "soft limit 3.0000 (SoftLimitHi 300 counts in the configuration)"},
                          Case{"-5", "X stopped at -2.0000, short of its target -5.0000: it stopped at the soft "
                                     "limit -2.0000 (SoftLimitLo -200 counts in the configuration)"}}) {
        SCOPED_TRACE(c.target);
        const TrelkctlResult result = Run({"--config", config.string(), "arm", "move", "X", c.target, "--speed",
                                           "6000", "--accel", "2000", "status"},
                                          false);
        EXPECT_EQ(result.exitStatus, 10) << result.out << result.err;
        EXPECT_NE(result.err.find(std::string(c.reason) + " [stopped short of the target (10)]"), std::string::npos)
            << result.err;
        EXPECT_EQ(result.out.find("done"), std::string::npos) << result.out;
        EXPECT_EQ(result.out.find("axis  position"), std::string::npos) << "a command after the failure ran";
        EXPECT_FALSE(simulator_->Armed());
    }
}

// Without --config only the current directory's trelkConfig.xml is taken; without
// one nothing is loaded and nothing is sent.
TEST_F(TrelkctlTest, WithoutAConfigurationInTheCurrentDirectoryItSaysSoAndSendsNothing) {
    StartSimulator();
    const TrelkctlResult missing = Run({"arm", "status", "disarm"}, false);
    EXPECT_EQ(missing.exitStatus, 7) << missing.out << missing.err;
    EXPECT_EQ(missing.err.rfind("trelkctl: no configuration: there is no trelkConfig.xml in the current directory (", 0),
              0u)
        << missing.err;
    EXPECT_NE(missing.err.find("name the machine's file with --config FILE"), std::string::npos) << missing.err;
    EXPECT_TRUE(simulator_->Received().empty()) << "a datagram was sent without a configuration";

    std::filesystem::copy_file(TRELK_TOOLS_TEST_CONFIG, folder_ / "trelkConfig.xml");
    const TrelkctlResult here = Run({"status"}, false);
    EXPECT_EQ(here.exitStatus, 0) << here.out << here.err;
    EXPECT_NE(here.out.find("XML Configuration Loaded (trelkConfig.xml)"), std::string::npos) << here.out;
}

// X of the session's configuration: MaxVelocity 100 units/s (6000 units/min), MaxAcceleration 2000.
// slow: a whole session of the program
TEST_F(TrelkctlTest, AMotionBeyondTheConfiguredMaximumIsWarnedOfBeforeItIsSent) {
    StartSimulator();
    struct Case {
        std::vector<std::string> motion;
        const char* warning;  // empty: none
    };
    const Case cases[] = {
        {{"move", "X", "0.5", "--speed", "6000", "--accel", "2000"}, ""},
        {{"move", "X", "0.5", "--speed", "60000", "--accel", "2000"},
         "trelkctl: warning: the move of X at 60000 units/min (1000 units/s) is beyond its MaxVelocity 100 units/s "
         "(6000 units/min); the controller does not hold a move to it\n"},
        {{"move", "X", "0.5", "--speed", "600", "--accel", "5000"},
         "trelkctl: warning: the move of X at 5000 units/s^2 is beyond its MaxAcceleration 2000 units/s^2; the "
         "controller does not hold a move to it\n"},
        {{"jog", "X", "+", "0.1", "--speed", "9000", "--accel", "2000"},
         "trelkctl: warning: the jog of X at 9000 units/min (150 units/s) is beyond its MaxVelocity 100 units/s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motion[0] + " " + c.motion[4]);
        std::vector<std::string> arguments = {"arm"};
        arguments.insert(arguments.end(), c.motion.begin(), c.motion.end());
        arguments.push_back("disarm");
        const TrelkctlResult result = Run(arguments);
        EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
        if (*c.warning) {
            EXPECT_EQ(result.err.rfind(c.warning, 0), 0u) << result.err;
        } else {
            EXPECT_EQ(result.err, "");
        }
    }
}

// A servo move the controller reports done away from its target: the cause from
// the status, by the filter that makes it.
// slow: servo moves of the program in real time
TEST_F(TrelkctlTest, AServoMoveThatEndsAwayFromItsTargetNamesItsCause) {
    StartSimulator();
    struct Case {
        const char* name;
        const char* filter;  // PID_Filter elements of the A axis
        const char* cause;
    };
    const Case cases[] = {
        {"gain of the wrong sign", "<P>-400</P>", "the servo is not in position within its deadband: following error "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path config = folder_ / "servo.xml";
        std::ofstream(config) << "<TRELKConfig><A-Axis><CountsPerUnit>100</CountsPerUnit><MaxError_F>0</MaxError_F>"
                                 "<PID_Filter>" << c.filter << "</PID_Filter><ControlOutput><Type>DAC</Type>"
                                 "</ControlOutput><Feedback><Source>Encoder</Source><Index>3</Index></Feedback>"
                                 "<ControlInput><Source>MotionPlanner</Source><Index>3</Index></ControlInput>"
                                 "</A-Axis></TRELKConfig>";
        const TrelkctlResult result =
            Run({"--config", config.string(), "arm", "move", "A", "10", "--speed", "600", "--accel", "500"}, false);
        EXPECT_EQ(result.exitStatus, 10) << result.out << result.err;
        EXPECT_NE(result.err.find(std::string(", short of its target 10.0000: ") + c.cause), std::string::npos)
            << result.err;
    }
}

TEST_F(TrelkctlTest, WrongCommandLineOrConfigurationSendsNothing) {
    StartSimulator();
    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {{"arm", "move", "X"}, 64, "move X: POSITION is required"},
        {{"arm", "move", "Q", "1"}, 64, "axis 'Q' is not one of X Y Z A B C D E or 0-7"},
        {{"arm", "move", "X", "nan"}, 64, "the position must be a finite number"},
        {{"arm", "out", "11", "8", "on"}, 64, "output bit 8 of port 11 is not 0-7"},
        {{"arm", "fly", "X"}, 64, "'fly' is not a command"},
        {{"stauts"}, 64, "'stauts' is not a command; did you mean 'status'?"},
        {{"arm", "stauts"}, 64, "unexpected 'stauts' ('stauts' is not a command name; did you mean 'status'?)"},
        {{"--cycle", "abc", "status"}, 64, "--cycle: 'abc' is not a whole number"},
        {{"--cycle", "5000", "status"}, 64, "--cycle: Value 5000 not in range 1 to 1000"},
        {{"arm", "move", "X", "1", "--speed", "fast"}, 64, "--speed: 'fast' is not a number"},
        {{"--config", "missing.xml", "arm"}, 7, "RESULT_CONFIG_ERROR (7)"},
    };
    for (const Case& c : cases) {
        std::string line;
        for (const std::string& word : c.arguments) line += word + " ";
        SCOPED_TRACE(line);
        simulator_->ClearReceived();
        const bool ownConfig = c.arguments.front() == "--config";
        const TrelkctlResult result = Run(c.arguments, !ownConfig);
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.out << result.err;
        EXPECT_NE(result.err.find(c.reason), std::string::npos) << result.err;
        EXPECT_TRUE(simulator_->Received().empty()) << "a datagram was sent";
    }
}

// The commands that only look still connect, and connecting takes the controller over:
// their pages say so.
TEST(TrelkctlHelp, PagesOfTheCommandsThatLookSayConnectingTakesTheControllerOver) {
    const std::filesystem::path folder = TestFolder();  // its own: ctest runs the help tests side by side
    for (const char* command : {"status", "watch", "stats", "trace"}) {
        SCOPED_TRACE(command);
        const TrelkctlResult help = RunTrelkctl(folder, {"help", command});
        ASSERT_EQ(help.exitStatus, 0) << help.err;
        std::string words;  // the page without its line breaks
        for (char c : help.out) {
            const bool space = c == ' ' || c == '\n';
            if (space && (words.empty() || words.back() == ' ')) continue;
            words += space ? ' ' : c;
        }
        EXPECT_NE(words.find("Connecting takes the controller over: it disarms the controller and downloads this "
                             "configuration, and a host that had a session with it loses it"),
                  std::string::npos)
            << help.out;
    }
}

// help asked for its own page, as every command can be, shows it.
TEST(TrelkctlHelp, HelpHasAPageOfItsOwn) {
    const std::filesystem::path folder = TestFolder();  // its own: ctest runs the help tests side by side
    for (const char* form : {"--help", "-h", "help"}) {
        SCOPED_TRACE(form);
        const TrelkctlResult help = RunTrelkctl(folder, {"help", form});
        EXPECT_EQ(help.exitStatus, 0) << help.err;
        EXPECT_EQ(help.out.rfind("NAME\n       trelkctl help - show the manual page of a command", 0), 0u) << help.out;
    }
}

// Every exit status trelkctl can end with is on its help page (and so on its manual page).
TEST(TrelkctlHelp, ExitStatusListsEveryCode) {
    const std::filesystem::path folder = TestFolder();  // its own: ctest runs the help tests side by side
    const TrelkctlResult help = RunTrelkctl(folder, {"--help"});
    ASSERT_EQ(help.exitStatus, 0) << help.err;
    const std::string exitStatus = help.out.substr(help.out.find("\nEXIT STATUS\n"));
    for (const char* code : {"   1  RESULT_OFFLINE", "   2  RESULT_WRONG_ARM_STATE", "   3  RESULT_INVALID_ARGUMENT",
                             "   4  RESULT_CONTROLLER_ERROR", "   5  RESULT_NO_RESPONSE", "   6  RESULT_SESSION_MISMATCH",
                             "   7  RESULT_CONFIG_ERROR", "   8  RESULT_INTERNAL_ERROR", "  10  a move ended short",
                             "  64  the command line", "  65  check-config found", "  74  the output could not",
                             " 130  interrupted"}) {
        EXPECT_NE(exitStatus.find(code), std::string::npos) << code << "\n" << exitStatus;
    }
}

TEST_F(TrelkctlTest, CtrlCDuringAMoveCancelsItDisarmsAndDisconnects) {
    if (const char* why = InterruptUnavailable()) GTEST_SKIP() << why;
    StartSimulator();
    ChildProcess process(folder_, "trelkctl");
    // 500 units at 10 units/s: far from done when the user presses Ctrl-C.
    ASSERT_TRUE(process.Start(TRELKCTL_PROGRAM, {"--config", TRELK_TOOLS_TEST_CONFIG, "arm", "move", "X", "500", "--speed", "600",
                               "status"}));
    ASSERT_TRUE(Eventually([&] { return simulator_->Moving(X) && simulator_->Position(X) > 50; }))
        << process.Stdout() << process.Stderr();
    const std::size_t cancelsBefore = simulator_->ReceivedWithCode(code::CANCEL).size();
    ASSERT_TRUE(process.Interrupt());

    const std::optional<int> exitStatus = process.WaitForExit(std::chrono::seconds(20));
    ASSERT_TRUE(exitStatus.has_value()) << "trelkctl did not end after Ctrl-C\n" << process.Stdout();
    EXPECT_EQ(*exitStatus, 130);
    EXPECT_FALSE(simulator_->Moving(X));
    EXPECT_LT(simulator_->Position(X), 500 * X_COUNTS_PER_UNIT);
    EXPECT_FALSE(simulator_->Armed());
    EXPECT_TRUE(SessionClosed());

    // The axis was stopped under control before the drives were switched off.
    const std::vector<sim::Datagram> cancels = simulator_->ReceivedWithCode(code::CANCEL);
    ASSERT_EQ(cancels.size(), cancelsBefore + 1);
    const std::vector<sim::Datagram> arms = simulator_->ReceivedWithCode(code::ARM);
    ASSERT_FALSE(arms.empty());
    EXPECT_EQ(arms.back().bytes.at(8), 0) << "the last arm datagram is not a disarm";
    EXPECT_GT(arms.back().time, cancels.back().time);
    ExpectInOrder(process.Stdout(), {"interrupted", "cancelling the motion of axis X", "disarming",
                                     "TRELK Disarmed", "TRELK is offline"});
    EXPECT_EQ(process.Stdout().find("axis  position"), std::string::npos) << "the status ran after Ctrl-C";
}

// Into a file a move leaves one line at its end; on a terminal the bar is redrawn in place.
TEST_F(TrelkctlTest, ProgressIsRedrawnOnlyOnATerminal) {
    StartSimulator();
    const std::vector<std::string> session = {"--config", TRELK_TOOLS_TEST_CONFIG, "arm", "move", "X", "3",
                                              "--speed", "600", "--accel", "2000", "disarm"};
    const TrelkctlResult toFile = Run({session.begin() + 2, session.end()});
    ASSERT_EQ(toFile.exitStatus, 0) << toFile.out << toFile.err;
    EXPECT_EQ(toFile.out.find('\r'), std::string::npos) << "a carriage return in a file:\n" << toFile.out;
    const std::string end = "X 3.0000 -> 3.0000  done\n";
    const std::size_t at = toFile.out.find(end);
    ASSERT_NE(at, std::string::npos) << toFile.out;
    EXPECT_EQ(toFile.out.find(end, at + 1), std::string::npos) << "more than one line for the move";
    EXPECT_EQ(toFile.out.find("%  X"), toFile.out.rfind("%  X")) << "progress lines in a file:\n" << toFile.out;

    if (const char* why = ShellToolsUnavailable()) GTEST_SKIP() << "the terminal half: " << why;
    // script(1) gives trelkctl a pseudo-terminal of its own.
    std::string command = std::string("'") + TRELKCTL_PROGRAM + "'";
    for (const std::string& word : session) command += " '" + word + "'";
    ChildProcess terminal(folder_, "terminal");
    ASSERT_TRUE(terminal.Start("script", {"-qefc", command, "/dev/null"}));
    const std::optional<int> exitStatus = terminal.WaitForExit(std::chrono::seconds(30));
    ASSERT_TRUE(exitStatus.has_value());
    EXPECT_EQ(*exitStatus, 0) << terminal.Stdout() << terminal.Stderr();
    EXPECT_NE(terminal.Stdout().find("\r[###"), std::string::npos) << "no bar redrawn on the terminal:\n"
                                                                     << terminal.Stdout();
}

// `trelkctl ... | head`: once the reader is gone nobody watches the machine, so the
// failed write stops it as Ctrl-C does instead of ending trelkctl where it stands.
TEST_F(TrelkctlTest, ReaderOfThePipeGoingAwayMidMoveCancelsDisarmsAndDisconnects) {
    if (const char* why = ShellToolsUnavailable()) GTEST_SKIP() << why;
    StartSimulator();
    ChildProcess pipeline(folder_, "pipeline");
    // Twelve lines end with the move's "Starting motion"; head then leaves while X runs
    // 250 units at 10 units/s. The pipeline's status is trelkctl's.
    const std::string command = std::string("set -o pipefail; '") + TRELKCTL_PROGRAM + "' --config '" +
                                TRELK_TOOLS_TEST_CONFIG + "' arm move X 250 --speed 600 status | head -n 12";
    ASSERT_TRUE(pipeline.Start("bash", {"-c", command}));
    const std::optional<int> exitStatus = pipeline.WaitForExit(std::chrono::seconds(20));
    ASSERT_TRUE(exitStatus.has_value()) << "trelkctl did not end after its reader went away";
    EXPECT_EQ(*exitStatus, 74) << pipeline.Stdout() << pipeline.Stderr();
    EXPECT_NE(pipeline.Stderr().find("cannot write the output any more: stopping motion, disarming and disconnecting"),
              std::string::npos)
        << pipeline.Stderr();
    EXPECT_NE(pipeline.Stdout().find("Starting motion (ID: "), std::string::npos) << pipeline.Stdout();

    EXPECT_FALSE(simulator_->Moving(X));
    EXPECT_GT(simulator_->Position(X), 0);
    EXPECT_LT(simulator_->Position(X), 250 * X_COUNTS_PER_UNIT);
    EXPECT_FALSE(simulator_->Armed());
    EXPECT_TRUE(SessionClosed()) << "the session was not closed";
    // trelkctl itself braked the axis, then switched the drives off.
    const std::vector<sim::Datagram> cancels = simulator_->ReceivedWithCode(code::CANCEL);
    ASSERT_EQ(cancels.size(), 1u);
    const std::vector<sim::Datagram> arms = simulator_->ReceivedWithCode(code::ARM);
    ASSERT_FALSE(arms.empty());
    EXPECT_EQ(arms.back().bytes.at(8), 0) << "the last arm datagram is not a disarm";
    EXPECT_GT(arms.back().time, cancels.back().time);
}

// Under --json standard output is read by a program: it holds the JSON documents and
// nothing else (one for status, one per line for watch), and the notifications and
// trelkctl's own lines go to standard error.
TEST_F(TrelkctlTest, JsonOutputPipedIntoAJsonParserHoldsNothingElse) {
    if (const char* why = ShellToolsUnavailable()) GTEST_SKIP() << why;
    StartSimulator();
    const std::string trelkctl = std::string("'") + TRELKCTL_PROGRAM + "' --config '" + TRELK_TOOLS_TEST_CONFIG + "'";
    struct Case {
        const char* name;
        std::string pipeline;
        const char* parsed;  // in the parser's output
        const char* beside;  // on trelkctl's standard error
    };
    const std::vector<Case> cases = {
        {"status", trelkctl + " arm status --json disarm 2>status.err | python3 -m json.tool",
         "\"serial\": \"a1b2c3\",\n    \"armed\": true,", "Configuration Downloaded Success"},
        {"watch", trelkctl + " watch 0.5 --interval 100 --json 2>watch.err | python3 -c 'import json, sys\n"
                             "documents = [json.loads(line) for line in sys.stdin]\n"
                             "print(len(documents) >= 4 and all(\"time_s\" in d for d in documents))'",
         "True", "> watch 0.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChildProcess pipeline(folder_, c.name);
        ASSERT_TRUE(pipeline.Start("bash", {"-c", "set -o pipefail; " + c.pipeline}));
        const std::optional<int> exitStatus = pipeline.WaitForExit(std::chrono::seconds(30));
        ASSERT_TRUE(exitStatus.has_value());
        EXPECT_EQ(*exitStatus, 0) << pipeline.Stdout() << pipeline.Stderr();
        EXPECT_NE(pipeline.Stdout().find(c.parsed), std::string::npos) << pipeline.Stdout() << pipeline.Stderr();
        std::ifstream errors(folder_ / (std::string(c.name) + ".err"));
        const std::string beside((std::istreambuf_iterator<char>(errors)), std::istreambuf_iterator<char>());
        EXPECT_NE(beside.find(c.beside), std::string::npos) << beside;
        EXPECT_NE(beside.find("connected to controller a1b2c3"), std::string::npos) << beside;
    }
}

// A controller that another program drives is only asked who it is: no session,
// no disarm, no download, nothing but the discovery request.
// slow: a whole session of the program beside another
TEST_F(TrelkctlTest, DiscoverListsTheControllerAndLeavesAnotherSessionUndisturbed) {
    StartSimulator();
    ChildProcess session(folder_, "session");
    ASSERT_TRUE(session.Start(TRELKCTL_PROGRAM, {"--config", TRELK_TOOLS_TEST_CONFIG, "arm", "watch", "2",
                                                 "--interval", "500", "disarm"}));
    ASSERT_TRUE(Eventually([&] { return simulator_->Armed(); })) << session.Stdout() << session.Stderr();
    const std::uint32_t sessionId = simulator_->SessionId();
    std::set<std::uint16_t> sessionPorts;  // the session's command and cyclic endpoints
    for (const sim::Datagram& datagram : simulator_->Received()) sessionPorts.insert(datagram.sourcePort);
    const std::size_t before = simulator_->Received().size();

    const TrelkctlResult discover = Run({"discover"}, false);
    EXPECT_EQ(discover.exitStatus, 0) << discover.out << discover.err;
    ExpectInOrder(discover.out, {"serial    address          adapter          firmware  board  FPGA  compatible\n",
                                 "a1b2c3    127.0.0.1        127.0.0.1        8.01      0101   4711  yes\n",
                                 "1 controller answered on 1 network; no session was opened"});
    EXPECT_TRUE(simulator_->Armed()) << "discover disarmed the running session's machine";
    EXPECT_EQ(simulator_->SessionId(), sessionId) << "discover opened a session of its own";
    const std::vector<sim::Datagram> received = simulator_->Received();
    std::size_t discoveries = 0;
    for (std::size_t i = before; i < received.size(); ++i) {
        if (received[i].localPort == sim::protocol::DISCOVERY_PORT) {
            ++discoveries;
            EXPECT_EQ(received[i].code(), code::DISCOVERY);
        } else {
            EXPECT_EQ(sessionPorts.count(received[i].sourcePort), 1u)
                << "discover sent code 0x" << std::hex << received[i].code() << " to the command port";
        }
    }
    EXPECT_EQ(discoveries, 1u);

    const std::optional<int> sessionExit = session.WaitForExit(std::chrono::seconds(20));
    ASSERT_TRUE(sessionExit.has_value());
    EXPECT_EQ(*sessionExit, 0) << session.Stdout() << session.Stderr();
    EXPECT_NE(session.Stdout().find("> disarm"), std::string::npos);
}

TEST_F(TrelkctlTest, DiscoverWithoutAnAnsweringControllerFailsOffline) {
    StartSimulator();
    const TrelkctlResult result = Run({"--serial", "123456", "discover"}, false);
    EXPECT_EQ(result.exitStatus, 1) << result.out << result.err;
    EXPECT_NE(result.err.find("no controller with serial 123456 answered on 1 network"), std::string::npos) << result.err;
    const TrelkctlResult combined = Run({"discover", "status"}, false);
    EXPECT_EQ(combined.exitStatus, 64);
    EXPECT_NE(combined.err.find("discover opens no session: give it alone"), std::string::npos) << combined.err;
}

// A host that dies mid-move stops asking for the status: the controller's own link
// timeout brakes the axis and switches the drives off within its interval.
// slow: sits out the controller's watchdog interval
TEST_F(TrelkctlTest, ClientKilledMidMoveLeavesTheMachineStoppedAndDisarmedWithinTheWatchdogInterval) {
    StartSimulator();
    ChildProcess process(folder_, "trelkctl");
    ASSERT_TRUE(process.Start(TRELKCTL_PROGRAM, {"--config", TRELK_TOOLS_TEST_CONFIG, "arm", "move", "X", "500",
                                                 "--speed", "600"}));
    ASSERT_TRUE(Eventually([&] { return simulator_->Moving(X) && simulator_->Position(X) > 50; }))
        << process.Stdout() << process.Stderr();
    ASSERT_TRUE(process.Kill());
    ASSERT_TRUE(process.WaitForExit(std::chrono::seconds(10)).has_value());
    // The controller acts at its own instants whoever looks: at the end of the interval
    // after the last status request the drives are off. The last requests of the killed
    // client may still be on their way in when it has gone: the interval counts from the
    // last one the controller took in.
    auto lastRequest = simulator_->ReceivedWithCode(code::STATUS).back().time;
    for (;;) {
        SleepUntilReached(lastRequest + simulator_->WatchdogInterval());
        const auto latest = simulator_->ReceivedWithCode(code::STATUS).back().time;
        if (latest == lastRequest) break;
        lastRequest = latest;
    }
    EXPECT_FALSE(simulator_->Armed());
    EXPECT_FALSE(simulator_->Moving(X));
    EXPECT_LT(simulator_->Position(X), 500 * X_COUNTS_PER_UNIT);
    constexpr std::uint32_t CONTROLLER_LINK_TIMEOUT = 1u << 1;
    const std::vector<std::uint8_t> status = simulator_->StatusImage();
    std::uint32_t flags = 0;
    for (int i = 3; i >= 0; --i) flags = flags << 8 | status.at(324 + static_cast<std::size_t>(i));
    EXPECT_NE(flags & CONTROLLER_LINK_TIMEOUT, 0u);
    EXPECT_TRUE(simulator_->ReceivedWithCode(code::CANCEL).empty()) << "the killed client cancelled nothing";
}

TEST_F(TrelkctlTest, ControllerDisarmingByItselfEndsTheSessionWithItsReason) {
    StartSimulator();
    ChildProcess process(folder_, "trelkctl");
    ASSERT_TRUE(process.Start(TRELKCTL_PROGRAM, {"--config", TRELK_TOOLS_TEST_CONFIG, "arm", "move", "X", "500", "--speed", "600",
                               "status"}));
    ASSERT_TRUE(Eventually([&] { return simulator_->Moving(X); })) << process.Stdout() << process.Stderr();
    simulator_->SetEStop(true);

    const std::optional<int> exitStatus = process.WaitForExit(std::chrono::seconds(20));
    ASSERT_TRUE(exitStatus.has_value()) << process.Stdout();
    EXPECT_EQ(*exitStatus, 4);
    EXPECT_NE(process.Stderr().find("move X 500 --speed 600: the controller disarmed by itself: the E-stop"),
              std::string::npos)
        << process.Stderr();
    ExpectInOrder(process.Stdout(), {"> move X 500", "ERROR: ESTOP Switch Triggered", "TRELK is offline"});
    EXPECT_EQ(process.Stdout().find("axis  position"), std::string::npos);
    EXPECT_TRUE(SessionClosed());
}

TEST_F(TrelkctlTest, AFollowingErrorTripIsNamedWithItsAxisNotAsALimit) {
    StartSimulator();
    ChildProcess process(folder_, "trelkctl");
    ASSERT_TRUE(process.Start(TRELKCTL_PROGRAM, {"--config", TRELK_TOOLS_TEST_CONFIG, "arm", "move", "Y", "500", "--speed", "600",
                               "status"}));
    ASSERT_TRUE(Eventually([&] { return simulator_->Moving(1); })) << process.Stdout() << process.Stderr();
    constexpr std::uint32_t FOLLOW_ERROR_Y = 1u << (8 + 1);
    simulator_->ControllerDisarm(FOLLOW_ERROR_Y, 0);

    const std::optional<int> exitStatus = process.WaitForExit(std::chrono::seconds(20));
    ASSERT_TRUE(exitStatus.has_value()) << process.Stdout();
    EXPECT_EQ(*exitStatus, 4);
    EXPECT_NE(process.Stderr().find("the controller disarmed by itself: a following-error trip on axis Y"),
              std::string::npos)
        << process.Stderr();
    EXPECT_EQ(process.Stderr().find("limit"), std::string::npos) << process.Stderr();
    EXPECT_TRUE(SessionClosed());
}

// slow: a whole session with slow answers
TEST_F(TrelkctlTest, SessionCompletesWithSlowAnswersAndLostStatusDatagrams) {
    sim::Options options;
    options.latency = std::chrono::milliseconds(30);  // three cycle periods
    StartSimulator(options);
    // Every fourth status request is lost from the tenth on; the status exchange rides it out.
    for (int occurrence = 10; occurrence < 2000; occurrence += 4) simulator_->DropNth(code::STATUS, occurrence);

    const TrelkctlResult result = Run({"arm", "move", "X", "5", "--speed", "6000", "--accel", "2000", "home", "Z",
                                       "--speed", "3000", "watch", "0.3", "disarm"});
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;
    EXPECT_EQ(simulator_->Position(X), 5 * X_COUNTS_PER_UNIT);
    EXPECT_TRUE(simulator_->HomeFound(Z));
    EXPECT_FALSE(simulator_->Armed());
    EXPECT_GT(simulator_->ReceivedWithCode(code::STATUS).size(), 40u);
}

// A watch only looks: a link that drops under it is connected again, and the
// session goes on with the commands after it.
// slow: a pulled cable sits out the link timeout
TEST_F(TrelkctlTest, WatchConnectsAgainAfterAPulledCableAndGoesOn) {
    StartSimulator();
    ChildProcess process(folder_, "trelkctl");
    ASSERT_TRUE(process.Start(TRELKCTL_PROGRAM, {"--config", TRELK_TOOLS_TEST_CONFIG, "--link-timeout", "200", "arm",
                                                 "watch", "3", "--interval", "100", "status"}));
    ASSERT_TRUE(Eventually([&] { return process.Stdout().find("> watch") != std::string::npos; }))
        << process.Stdout() << process.Stderr();
    const std::uint32_t firstSession = simulator_->SessionId();
    ASSERT_TRUE(simulator_->Armed());
    simulator_->ClearReceived();
    simulator_->PullCable(std::chrono::milliseconds(1000));

    const std::optional<int> exitStatus = process.WaitForExit(std::chrono::seconds(30));
    ASSERT_TRUE(exitStatus.has_value()) << "trelkctl did not end\n" << process.Stdout();
    EXPECT_EQ(*exitStatus, 0) << process.Stdout() << process.Stderr();
    ExpectInOrder(process.Stdout(), {"> watch 3", "ERROR: Connection has timed out.", "TRELK is offline",
                                     "the link to the controller was lost; connecting again",
                                     "Configuration Downloaded Success",
                                     "connected again to controller a1b2c3 (configuration downloaded again, disarmed)",
                                     " s  ", "> status", "axis  position"});
    // The watch's link line counts the lost link and the new connection.
    ExpectInOrder(process.Stdout(), {"> watch 3", "link  sent ", "timeouts 0  reconnections 0", "connected again",
                                     "link  sent ", "timeouts 1  reconnections 1", "> status"});
    EXPECT_EQ(simulator_->ReceivedWithCode(code::AXIS_CONFIG).size(), 8u) << "the configuration was not downloaded again";
    const std::vector<sim::Datagram> arms = simulator_->ReceivedWithCode(code::ARM);
    ASSERT_FALSE(arms.empty());
    EXPECT_EQ(arms.front().bytes.at(8), 0) << "the new connection did not disarm first";
    EXPECT_NE(simulator_->SessionId(), firstSession);
    EXPECT_TRUE(SessionClosed()) << "the session was not closed at the end";
}

// With --reconnect the library's exchange thread connects again by itself, its
// attempts shown, and the watch goes on once the link is back.
// slow: a pulled cable sits out the link timeout and the first attempts
TEST_F(TrelkctlTest, WatchWithReconnectRidesOutAPulledCableOnTheLibrarysThread) {
    StartSimulator();
    ChildProcess process(folder_, "trelkctl");
    ASSERT_TRUE(process.Start(TRELKCTL_PROGRAM, {"--config", TRELK_TOOLS_TEST_CONFIG, "--link-timeout", "200", "arm",
                                                 "watch", "6", "--interval", "100", "--reconnect", "status"}));
    ASSERT_TRUE(Eventually([&] { return process.Stdout().find("> watch") != std::string::npos; }))
        << process.Stdout() << process.Stderr();
    const std::uint32_t firstSession = simulator_->SessionId();
    ASSERT_TRUE(simulator_->Armed());
    simulator_->ClearReceived();
    simulator_->PullCable(std::chrono::milliseconds(1000));

    const std::optional<int> exitStatus = process.WaitForExit(std::chrono::seconds(30));
    ASSERT_TRUE(exitStatus.has_value()) << "trelkctl did not end\n" << process.Stdout();
    EXPECT_EQ(*exitStatus, 0) << process.Stdout() << process.Stderr();
    ExpectInOrder(process.Stdout(), {"> watch 6", "ERROR: Connection has timed out.",
                                     "TRELK link lost (the link timed out): connecting again in 0.5 s",
                                     "Connecting to TRELK again (attempt 1)", "Configuration Downloaded Success",
                                     "TRELK connected again (attempt ",
                                     "connected again to controller a1b2c3 (configuration downloaded again, disarmed)",
                                     " s  ", "> status", "axis  position"});
    ExpectInOrder(process.Stdout(), {"> watch 6", "the link to the controller was lost; the library connects again",
                                     "connected again to controller a1b2c3", "> status"});
    EXPECT_EQ(simulator_->ReceivedWithCode(code::AXIS_CONFIG).size(), 8u) << "the configuration was not downloaded again";
    EXPECT_FALSE(simulator_->ReceivedWithCode(code::DISCOVERY).empty());
    EXPECT_NE(simulator_->SessionId(), firstSession);
    EXPECT_TRUE(SessionClosed()) << "the session was not closed at the end";
}

// The counter after a name in trelkctl's output ("status requests sent   21"), or -1.
long CounterAfter(const std::string& text, const std::string& name) {
    const std::size_t at = text.find(name);
    if (at == std::string::npos) return -1;
    return std::strtol(text.c_str() + at + name.size(), nullptr, 10);
}

// How many of trelkctl's status requests (one per 10 ms cycle) fit into the longest
// round trip its statistics show ("round trip min/mean/max   0.26/0.41/1.02 ms"), plus the
// one sent last.
long RequestsWithinTheLongestRoundTrip(const std::string& stats) {
    const std::size_t at = stats.find("round trip min/mean/max");
    if (at == std::string::npos) return 1;
    const std::string line = stats.substr(at, stats.find('\n', at) - at);
    const std::size_t ms = line.find(" ms");
    if (ms == std::string::npos) return 1;  // none measured
    const double longest = std::strtod(line.c_str() + line.rfind('/', ms) + 1, nullptr);
    constexpr double CYCLE_MS = 10.0;
    return static_cast<long>(std::ceil(longest / CYCLE_MS)) + 1;
}

TEST_F(TrelkctlTest, StatsShowsTheLinksCountersWithDatagramsPassedOverByReason) {
    StartSimulator();
    simulator_->NextStatusReplyLength(100);  // the first reply of the session is too short to take in
    const TrelkctlResult result =
        Run({"arm", "move", "X", "5", "--speed", "6000", "--accel", "2000", "stats", "disarm"});
    ASSERT_EQ(result.exitStatus, 0) << result.out << result.err;

    ExpectInOrder(result.out, {"> stats", "link statistics of this connection", "status requests sent",
                               "replies taken in", "datagrams passed over", "acknowledgements taken", "refusals",
                               "no responses", "round trip min/mean/max", "newest reply", "link timeouts",
                               "reconnections", "> disarm"});
    const std::string stats = result.out.substr(result.out.find("> stats"));
    EXPECT_NE(stats.find("foreign sender 0, short 1, wrong code 0, wrong session 0, empty or oversized 0"),
              std::string::npos)
        << stats;
    EXPECT_EQ(CounterAfter(stats, "datagrams passed over"), 1);
    const long sent = CounterAfter(stats, "status requests sent");
    const long taken = CounterAfter(stats, "replies taken in");
    EXPECT_GT(taken, 0);
    // The short reply answered a request and was not taken in. Replies still on their way
    // answer the requests of the last round trip: one on a quick host, more on a slow one.
    EXPECT_LE(taken, sent - 1) << stats;
    EXPECT_GE(taken, sent - 1 - RequestsWithinTheLongestRoundTrip(stats)) << stats;
    // The download's records, the arm and the move, every one acknowledged.
    const long acknowledged = static_cast<long>(simulator_->ReceivedWithCode(code::AXIS_CONFIG).size() +
                                                simulator_->ReceivedWithCode(code::PID_CONFIG).size() +
                                                simulator_->ReceivedWithCode(code::IO_CONFIG).size()) +
                              1 /* disarm of the download */ + 1 /* arm */ + 1 /* move */;
    EXPECT_EQ(CounterAfter(stats, "acknowledgements taken"), acknowledged) << stats;
    EXPECT_EQ(CounterAfter(stats, "no responses"), 0);
    EXPECT_EQ(CounterAfter(stats, "reconnections"), 0);
    EXPECT_EQ(stats.find("none yet"), std::string::npos) << "no reply counted as taken in";
}

// A move is not resumed over a new connection: the session ends with the lost link.
TEST_F(TrelkctlTest, LinkLostDuringAMoveEndsTheSessionOffline) {
    StartSimulator();
    ChildProcess process(folder_, "trelkctl");
    ASSERT_TRUE(process.Start(TRELKCTL_PROGRAM, {"--config", TRELK_TOOLS_TEST_CONFIG, "--link-timeout", "200", "arm",
                                                 "move", "X", "500", "--speed", "600", "status"}));
    ASSERT_TRUE(Eventually([&] { return simulator_->Moving(X); })) << process.Stdout() << process.Stderr();
    const std::size_t sessionsBefore = simulator_->ReceivedWithCode(code::SESSION).size();
    simulator_->PullCable(std::chrono::milliseconds(1500));

    const std::optional<int> exitStatus = process.WaitForExit(std::chrono::seconds(20));
    ASSERT_TRUE(exitStatus.has_value()) << process.Stdout();
    EXPECT_EQ(*exitStatus, 1);
    EXPECT_NE(process.Stderr().find("move X 500 --speed 600: the link to the controller was lost [RESULT_OFFLINE (1)]"),
              std::string::npos)
        << process.Stderr();
    EXPECT_EQ(process.Stdout().find("connected again"), std::string::npos);
    EXPECT_EQ(process.Stdout().find("axis  position"), std::string::npos) << "a command after the failure ran";
    EXPECT_EQ(simulator_->ReceivedWithCode(code::SESSION).size(), sessionsBefore) << "a session datagram crossed the cable";
}

}  // namespace
}  // namespace trelk::test
