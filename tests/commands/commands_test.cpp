// Command datagrams byte for byte, their checks and their answers, against the
// simulated controller.
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <set>

#include "base/wire.h"
#include "tests/support/armed_controller_test.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/default_context.h"
#include "tests/support/short_waits.h"

using namespace trelk;
using namespace trelk::test;

namespace {

// The motion checks read the committed image rather than ask the controller, so a test chooses an
// arm state by writing State().status.image.armed; what the simulator holds is set apart from it
// with SetArmed.
class Commands : public ArmedControllerTest {
protected:
    // An acknowledgement of code from the controller's address, waiting on the
    // command endpoint before the next command is sent.
    static void QueueAcknowledgement(std::uint32_t code) {
        // Looked up at each call because the endpoint does not stay the same for a whole
        // connection: a later test shows a command leaving from another port after an unanswered
        // one. The link must be online here, since commandEndpoint is dereferenced unchecked.
        const platform::SocketHandle commandSocket = State().link.commandEndpoint->socket;
        std::uint32_t address = 0;
        std::uint16_t port = 0;
        // An ASSERT that fails inside this helper returns from the helper alone; the calling test
        // goes on. This is also why the helper must return void.
        ASSERT_TRUE(platform::LocalEndpoint(commandSocket, address, port));
        const platform::SocketHandle peer = platform::CreateUdpSocket();
        // Port 0 lets the system pick a free port. The datagram therefore matches the controller
        // by address, not by the port the controller sends from.
        ASSERT_TRUE(platform::BindSocket(peer, State().link.controllerNetworkAddress, 0));
        std::array<std::uint8_t, 12> answer{};
        wire::StoreU32(answer, 0, 0xAFFCDCB5);
        // The answer repeats the command's code with one high bit set: for 0xD032 the word is
        // 0x4000D032. The last four bytes stay zero from the initialisation.
        wire::StoreU32(answer, 4, code | 0x40000000);
        EXPECT_EQ(platform::SendTo(peer, address, port, answer.data(), answer.size()), 12);
        // Holds the helper until the datagram is really queued. Without this wait the next command
        // could start first, and the test would then cover an answer that arrives during the wait,
        // which is a different case.
        EXPECT_EQ(platform::WaitReadable(commandSocket, 1'000'000), platform::Readiness::Ready);
        // Closing the sender loses nothing: the datagram already sits in the receiving socket's
        // queue.
        platform::CloseSocket(peer);
    }
    // The one datagram of code the command sent.
    std::vector<std::uint8_t> Sent(std::uint32_t code) {
        // The simulator records datagrams on its own time, and some commands return without
        // awaiting an answer, so the record may lag behind the call. EXPECT is used because ASSERT
        // cannot stand in a function that returns a value.
        EXPECT_TRUE(simulator->WaitForCode(code, 1, std::chrono::seconds(2)));
        const std::vector<sim::Datagram> sent = simulator->ReceivedWithCode(code);
        // Exactly one, so a command sent twice fails here as well. A test that sends the same code
        // again must call ClearReceived before the next command.
        EXPECT_EQ(sent.size(), 1u);
        // An empty vector when nothing came, so that a caller's ASSERT on the size stops the test
        // before it reads any field.
        return sent.empty() ? std::vector<std::uint8_t>{} : sent.back().bytes;
    }
};

}  // namespace

TEST_F(Commands, MoveDatagram) {
    // The arguments all differ, so two fields swapped in the datagram cannot pass unnoticed.
    ASSERT_EQ(zelCmdExecuteMove(3, 12.5, 600.0, 40.0, 0x10004, -7), RESULT_OK) << JoinedNotifications();
    const std::vector<std::uint8_t> move = Sent(0xD032);
    ASSERT_EQ(move.size(), 28u);
    EXPECT_EQ(Word(move, 0), 0xAFFCDCB5u);
    EXPECT_EQ(Half(move, 8), 4);  // low 16 bits of the move type
    EXPECT_EQ(Half(move, 10), 3);
    EXPECT_EQ(Float(move, 12), 12.5f);
    EXPECT_EQ(Float(move, 16), 40.0f);
    // The speed travels divided by 60: 600 / 60 = 10. It follows the acceleration in the datagram,
    // although it comes before it in the call.
    EXPECT_EQ(Float(move, 20), 10.0f);
    EXPECT_EQ(static_cast<std::int32_t>(Word(move, 24)), -7);
    EXPECT_EQ(LastNotification(), "Starting motion (ID: -7)");
}

TEST_F(Commands, MoveRoundsTheSpeedBeforeDividingAndHomingAfter) {
    // The value is 15728640.9375, chosen so that the order of rounding shows. As a float it
    // becomes 15728641, and a sixtieth of that rounds to 262144.03125, which the move must carry.
    // Dividing first gives exactly 262144.015625, halfway between two floats, which rounds to
    // 262144.0, as homing must carry. Giving both commands one shared conversion would break one
    // of the two checks.
    const double speed = 16777217.0 * 60.0 / 64.0;  // not exactly representable as a float
    ASSERT_EQ(zelCmdExecuteMove(0, 0, speed, 1, 4, 1), RESULT_OK);
    EXPECT_EQ(Float(Sent(0xD032), 20), static_cast<float>(speed) / 60.0f);
    // With a sensor set the homing goes out as 0xD0AA. With neither a sensor nor an index pulse it
    // would be a home in place, which has another code and layout.
    State().config.axisConfig[1].HomeSensorInput = 2;
    ASSERT_EQ(zelCmdExecuteHoming(1, 0, speed, 1, 0), RESULT_OK);
    EXPECT_EQ(Float(Sent(0xD0AA), 12), static_cast<float>(speed / 60.0));
}

TEST_F(Commands, MoveFixesAZeroCountsPerUnit) {
    // The repair is written back into the configuration itself, not just applied to this move, so
    // later commands and queries on the axis see 1.0 too.
    State().config.axisConfig[5].CountsPerUnit = 0.0f;
    ASSERT_EQ(zelCmdExecuteMove(5, 1, 60, 1, 4, 1), RESULT_OK);
    EXPECT_EQ(State().config.axisConfig[5].CountsPerUnit, 1.0f);
}

// Each row runs through the move, the cancel and the homing, which share the order of their checks
// but word their refusals differently. The first row is wrong in two ways, disarmed and axis 9,
// and must report the arm state. An axis of -1 arrives as 4294967295 and has to be refused just
// like 8, the first number past the range.
TEST_F(Commands, MotionChecksRunInOrder) {
    const struct {
        const char* name;
        bool armed;
        std::uint32_t axis;
        int32_t result;
        const char* move;
        const char* cancel;
        const char* homing;
    } cases[] = {
        {"disarmed beats a bad axis", false, 9, RESULT_WRONG_ARM_STATE,
         "ERROR: Execute Motion Failed. TRELK is currently Disarmed",
         "ERROR: Cancel Motion Failed. TRELK is currently Disarmed",
         "ERROR: Execute Homing Failed. TRELK is currently Disarmed"},
        {"axis 8", true, 8, RESULT_INVALID_ARGUMENT, "ERROR: Execute Motion Failed. Axis number must be from 0 - 7",
         "ERROR: Cancel Motion Failed. Axis number must be from 0 - 7",
         "ERROR: Execute Homing Failed. Axis number must be from 0 - 7"},
        {"negative axis", true, static_cast<std::uint32_t>(-1), RESULT_INVALID_ARGUMENT,
         "ERROR: Execute Motion Failed. Axis number must be from 0 - 7",
         "ERROR: Cancel Motion Failed. Axis number must be from 0 - 7",
         "ERROR: Execute Homing Failed. Axis number must be from 0 - 7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the committed status changes; the simulator stays armed. A refusal thus has to come
        // from the library's own check.
        State().status.image.armed = c.armed ? 1 : 0;
        EXPECT_EQ(zelCmdExecuteMove(c.axis, 1, 1, 1, 4, 1), c.result);
        EXPECT_EQ(LastNotification(), c.move);
        EXPECT_EQ(zelCmdCancelMove(c.axis, 0), c.result);
        EXPECT_EQ(LastNotification(), c.cancel);
        EXPECT_EQ(zelCmdExecuteHoming(c.axis, 1, 1, 1, 0), c.result);
        EXPECT_EQ(LastNotification(), c.homing);
    }
    // Checked once after the loop: none of the nine refused calls may have put a datagram on the
    // wire.
    EXPECT_TRUE(simulator->Received().empty());
}

TEST_F(Commands, MotionIsRefusedUntilTheArmedStatusIsCommitted) {
    State().status.image.armed = 0;
    // The arm command is acknowledged, yet image.armed stays 0 because no exchange follows. The
    // move is judged by that image, so a caller has to exchange the status between arming and the
    // first move.
    ASSERT_EQ(zelCmdArm(7), RESULT_OK);
    EXPECT_EQ(LastNotification(), "TRELK Armed");
    EXPECT_EQ(zelCmdExecuteMove(0, 1, 1, 1, 4, 1), RESULT_WRONG_ARM_STATE);
    EXPECT_TRUE(simulator->ReceivedWithCode(0xD032).empty());
}

TEST_F(Commands, ArmDatagramAndAlreadyArmed) {
    State().status.image.armed = 0;
    ASSERT_EQ(zelCmdArm(0x12345), RESULT_OK);
    const std::vector<std::uint8_t> arm = Sent(0xD014);
    ASSERT_EQ(arm.size(), 20u);
    EXPECT_EQ(Half(arm, 8), 1);
    EXPECT_EQ(Half(arm, 10), 1);
    EXPECT_EQ(Word(arm, 12), State().link.sessionId);
    EXPECT_EQ(Half(arm, 16), 0x2345);  // only the low 16 bits travel
    // Notifications and datagrams of the first arm are removed, so that the two emptiness checks
    // below speak for the second one alone.
    DrainNotifications();
    simulator->ClearReceived();
    // With the committed status armed, arming again succeeds without a datagram and without a
    // notification.
    State().status.image.armed = 1;
    EXPECT_EQ(zelCmdArm(7), RESULT_OK);
    EXPECT_TRUE(DrainNotifications().empty());
    EXPECT_TRUE(simulator->Received().empty());
}

// The texts differ in number base: the same refusal code 31 appears as 31 for a move and as 1F,
// hexadecimal, for a cancel. Callers may compare these strings, so the difference has to be kept.
TEST_F(Commands, RefusalsNameTheControllersErrorCode) {
    simulator->RefuseNth(0xD032, 1, 31);
    EXPECT_EQ(zelCmdExecuteMove(0, 1, 1, 1, 4, 1), RESULT_CONTROLLER_ERROR);
    EXPECT_EQ(LastNotification(), "ERROR: Execute Motion Failed. ErrorCode: (31)");
    simulator->RefuseNth(0xD096, 1, 31);
    EXPECT_EQ(zelCmdCancelMove(0, 0), RESULT_CONTROLLER_ERROR);
    EXPECT_EQ(LastNotification(), "ERROR: Cancel Motion Failed. ErrorCode: (1F)");
    simulator->RefuseNth(0xD014, 1, 4);
    // Cleared first so that the check after the refusal sees what this disarm leaves behind. A
    // flag still set from the connection would hide it.
    State().status.disarmRequested = false;  // the connection's download disarmed
    EXPECT_EQ(zelCmdDisarm(), RESULT_CONTROLLER_ERROR);
    EXPECT_EQ(LastNotification(), "ERROR: Disarm Command Failed. ErrorCode: (4)");
    // A refused disarm must not leave the request recorded as made.
    EXPECT_FALSE(State().status.disarmRequested);
    State().config.axisConfig[1].HomeSensorInput = 3;
    simulator->RefuseNth(0xD0AA, 1, 8);
    EXPECT_EQ(zelCmdExecuteHoming(1, 0, 60, 1, 0), RESULT_CONTROLLER_ERROR);
    EXPECT_EQ(LastNotification(),
              "ERROR: Execute Homing Sequence Failed. ErrorCode: (8). Try homing again or Jog Axis to move away "
              "from Index pulse and/or home sensor");
}

TEST_F(Commands, SilenceIsNoResponseAfterTheAwaitsOwnText) {
    // The first move is dropped, so the wait for its answer runs out. Two notifications follow in
    // a fixed order: the one of the wait itself, then the one of the command.
    simulator->DropNth(0xD032, 1);
    EXPECT_EQ(zelCmdExecuteMove(0, 1, 1, 1, 4, 1), RESULT_NO_RESPONSE);
    const std::vector<std::string> texts = DrainNotifications();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0], "ERROR: No response from controller");
    // rfind with position 0 tests whether the text starts with the prefix. The number after the
    // bracket is deliberately left open.
    EXPECT_EQ(texts[1].rfind("ERROR: Execute Motion Failed. ErrorCode: (", 0), 0u);
}

// The answers carry no command number: an answer that already waits on the command
// endpoint when a command starts (one the network repeated, say) must not be taken
// for the answer to that command.
// slow: waits out unanswered commands
TEST_F(Commands, LateAnswerIsNotTakenForTheNextCommand) {
    // The number n is also the payload, a voltage or a sequence ID, so lastCarriedOut can read
    // back from the simulator which command took effect.
    struct Case {
        const char* name;
        std::uint32_t code;
        std::function<int32_t(int)> send;     // the nth command of the case
        std::function<int()> lastCarriedOut;  // which of them the controller carried out
    };
    const Case cases[] = {
        {"DAC", 0xA06E, [](int n) { return zelCmdSetDACOutput(0, n); },
         [this] { return static_cast<int>(simulator->DacVolts()); }},
        {"move", 0xD032, [](int n) { return zelCmdExecuteMove(0, n, 600.0, 100.0, 4, n); },
         [this] { return simulator->SequenceId(0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the silence the previous case left in the simulator's script; without it the
        // first command of the next case would go unanswered.
        simulator->ClearScript();
        EXPECT_EQ(c.send(3), RESULT_OK) << JoinedNotifications();
        // Queued after command 3 has its own answer and before command 7 starts, so 7 is the
        // command that finds it waiting.
        QueueAcknowledgement(c.code);
        simulator->StopAnsweringAfter(0);
        DrainNotifications();
        EXPECT_EQ(c.send(7), RESULT_NO_RESPONSE);
        EXPECT_EQ(DrainNotifications().front(), "ERROR: No response from controller");
        // Still 3: the simulator did not carry out 7. An RESULT_OK for 7 could have come from
        // nothing but the queued acknowledgement.
        EXPECT_EQ(c.lastCarriedOut(), 3);
    }
}

// The same while the next command already waits: the controller answers the first
// command only once the second has arrived, and never answers the second. The
// answer goes to the port the first came from, so the second must come from
// another one and give no response; the controller carried out only the first.
// slow: waits out sixteen unanswered commands
TEST_F(Commands, AnswerArrivingWhileTheNextCommandWaitsIsNotTakenForIt) {
    struct Case {
        const char* name;
        std::uint32_t code;
        bool armed;                            // the committed status the command needs
        std::function<int32_t(int)> send;      // the nth command of the case
        std::function<int()> lastCarriedOut;   // which of them the controller carried out; null: not seen
    };
    // The homing case uses n as its axis and sends n = 1, 2 and 3. Each of these axes needs a
    // sensor, or it would home in place under another code.
    for (std::uint32_t axis = 1; axis <= 3; ++axis) State().config.axisConfig[axis].HomeSensorInput = 5;
    // Each case waits out two unanswered commands: the records and the homing as
    // long as any other command (the waits are not this test's subject).
    State().link.waits = WithoutPauses();
    // These two lines must follow the assignment of WithoutPauses(), which replaces the whole set
    // of waits.
    State().link.waits.axisRecord.tries = State().link.waits.motion.tries;
    State().link.waits.homing.tries = State().link.waits.motion.tries;
    const Case cases[] = {
        {"move", 0xD032, true, [](int n) { return zelCmdExecuteMove(0, n, 600.0, 100.0, 4, n); },
         [this] { return simulator->SequenceId(0); }},
        {"cancel", 0xD096, true, [](int) { return zelCmdCancelMove(0, 0); }, nullptr},
        // One axis per homing: a homing axis is busy until it is done.
        {"homing", 0xD0AA, true,
         [](int n) { return zelCmdExecuteHoming(static_cast<std::uint32_t>(n), 0, 60, 1, 0); }, nullptr},
        {"DAC", 0xA06E, true, [](int n) { return zelCmdSetDACOutput(0, n); },
         [this] { return static_cast<int>(simulator->DacVolts()); }},
        {"arm", 0xD014, false, [](int n) { return zelCmdArm(n); },
         [this] { return static_cast<int>(simulator->ArmParameter()); }},
        {"axis record", 0xD027, false, [](int) { return zelAPIDownloadConfig(); }, nullptr},
        {"servo filter record", 0xD02A, false, [](int) { return zelAPIDownloadConfig(); }, nullptr},
        {"I/O record", 0xA098, false, [](int) { return zelAPIDownloadConfig(); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        simulator->ClearScript();
        simulator->ClearReceived();
        // The simulator and the committed status are set to match. The arm case needs both
        // disarmed, because with an armed status the command would return RESULT_OK without
        // sending anything.
        simulator->SetArmed(c.armed);
        State().status.image.armed = c.armed ? 1 : 0;
        // Holds back the answer to the first datagram of this code until the second one arrives.
        simulator->AnswerLateNth(c.code, 1);
        EXPECT_EQ(c.send(1), RESULT_NO_RESPONSE) << JoinedNotifications();
        // Written again before each send, so the command is judged by the arm state its case
        // names, whatever the call before did to the status.
        State().status.image.armed = c.armed ? 1 : 0;
        EXPECT_EQ(c.send(2), RESULT_NO_RESPONSE) << JoinedNotifications();
        // An empty std::function tests false, so the cases without an observable effect skip this
        // check. For the others 1 means that the second command, which would have left 2, had no
        // effect.
        if (c.lastCarriedOut) {
            EXPECT_EQ(c.lastCarriedOut(), 1);
        }

        const std::vector<sim::Datagram> sent = simulator->ReceivedWithCode(c.code);
        // An ASSERT, because the next lines index the first two entries. More than two are
        // allowed.
        ASSERT_GE(sent.size(), 2u);
        EXPECT_EQ(sent[1].sourceAddress, sent[0].sourceAddress) << "the same adapter";
        EXPECT_NE(sent[1].sourcePort, sent[0].sourcePort) << "the second command came from the port of the first";

        // The fresh endpoint carries the next command as usual.
        simulator->ClearScript();
        State().status.image.armed = c.armed ? 1 : 0;
        EXPECT_EQ(c.send(3), RESULT_OK) << JoinedNotifications();
        DrainNotifications();
    }
}

// A network that delivers each move's answer twice, 1 ms apart, while the controller
// takes 2 ms to answer: the copy arrives while the next move waits. Each move must
// still report its own verdict (refused or accepted, in a mix), never the copy's.
TEST_F(Commands, EachMoveReportsItsOwnAnswerWhenEveryAnswerComesTwice) {
    constexpr int MOVES = 40;
    // The verdicts alternate often because a stolen answer shows only where neighbours differ.
    // Move 1 is accepted and move 2 refused: if 2 took the copy of 1's answer it would report
    // RESULT_OK. Between 2 and 3, both refused, the mix-up would not show.
    const std::set<int> refused = {2, 3, 4, 7, 11, 12, 13, 19, 20, 26, 31, 32, 37, 40};
    for (const int move : refused) simulator->RefuseNth(0xD032, move, 102);
    simulator->SetLatency(std::chrono::milliseconds(2));
    simulator->RepeatAnswers(0xD032, std::chrono::milliseconds(1));
    // Collects every mismatch instead of stopping at the first, so one failing run shows the whole
    // pattern of wrong verdicts.
    std::string wrong;
    for (int move = 1; move <= MOVES; ++move) {
        const int32_t expected = refused.count(move) ? RESULT_CONTROLLER_ERROR : RESULT_OK;
        const int32_t result = zelCmdExecuteMove(0, move % 5, 6000.0, 1000.0, 4, move);
        if (result != expected) wrong += " " + std::to_string(move) + ":" + std::to_string(result);
    }
    EXPECT_EQ(wrong, "") << "moves (number:result) that took another move's answer";
    // Exactly one datagram for each move: a command is not sent again when its answer is slow or
    // doubled.
    EXPECT_EQ(simulator->ReceivedWithCode(0xD032).size(), static_cast<std::size_t>(MOVES));
    // Move 40 is in the refused set and 39 is not, so 39 must be the last sequence ID the
    // simulator took over.
    EXPECT_EQ(simulator->SequenceId(0), 39) << "the last move the controller accepted";
}

// Each acknowledged command goes out from a port no earlier command went from, also
// across a reset and a new connection: a late answer to an earlier command can reach
// no later command's socket (left to the system, a new socket's port is now and then
// one closed a moment ago).
TEST_F(Commands, NoTwoAcknowledgedCommandsComeFromOnePort) {
    constexpr int COMMANDS = 200;
    // Declared outside the loop, so ports of the second connection are also compared with those of
    // the first.
    std::set<std::uint16_t> ports;
    for (int connection = 0; connection < 2; ++connection) {
        SCOPED_TRACE(connection == 0 ? "first connection" : "after a reset and a new connection");
        // Without this the second pass would read the first connection's 200 datagrams again and
        // report their ports as used twice.
        simulator->ClearReceived();
        for (int command = 0; command < COMMANDS; ++command) ASSERT_EQ(zelCmdSetDACOutput(0, 1.0), RESULT_OK);
        for (const sim::Datagram& datagram : simulator->ReceivedWithCode(0xA06E)) {
            EXPECT_TRUE(ports.insert(datagram.sourcePort).second) << "port " << datagram.sourcePort << " used twice";
        }
        zelAPIDisconnect();
        zelAPIInitialize();
        // The test configuration is filled in again after the initialisation and before Connect,
        // so both connections start from the same settings.
        FillConfiguration(State());
        Connect();
    }
    EXPECT_EQ(ports.size(), static_cast<std::size_t>(2 * COMMANDS));
}

// The low byte of the option decides: zero sends 0xD096, anything else 0xD0A0. So 0x100, with a
// low byte of 0, acts like 0, while -1, with a low byte of 0xFF, acts like 1.
TEST_F(Commands, CancelCodeFollowsTheLowByteOfTheOption) {
    const struct {
        std::int32_t option;
        std::uint32_t code;
    } cases[] = {{0, 0xD096}, {1, 0xD0A0}, {0x100, 0xD096}, {-1, 0xD0A0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        simulator->ClearReceived();
        ASSERT_EQ(zelCmdCancelMove(6, c.option), RESULT_OK);
        const std::vector<std::uint8_t> cancel = Sent(c.code);
        ASSERT_EQ(cancel.size(), 32u);
        // A cancel carries the axis as a full word at byte 8, unlike a move, which carries it as a
        // half word at byte 10.
        EXPECT_EQ(Word(cancel, 8), 6u);
    }
}

// The mode word is a sum. Sensor 5 contributes 20, and so does 0x8005, so the top bit of the input
// has no effect on it. Reverse adds 512 and the index pulse adds 1024: 20 + 512 + 1024 = 1556.
// With the index pulse and no sensor the word is 1024 + 40 = 1064. Reverse is judged by its low
// byte: 0x201 counts as on, 0x100 as off.
TEST_F(Commands, HomingModeWords) {
    const struct {
        std::uint16_t sensor;
        bool index;
        std::int32_t reverse;
        std::uint32_t mode;
    } cases[] = {{5, false, 0, 20},       {5, false, -1, 532},     {0x8005, true, 0, 1044},
                 {5, true, 1, 1556},      {0xFFFF, true, 0, 1064}, {0xFFFF, true, 0x201, 1576},
                 {5, false, 0x100, 20}};
    // The seven cases take axes 0 to 6. The range ends at 7, so there is room for one more case
    // before the axis check would refuse it.
    std::uint32_t axis = 0;  // one axis per case: a homing axis is busy until it is done
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        simulator->ClearReceived();
        State().config.axisConfig[axis].HomeSensorInput = c.sensor;
        State().config.useIndexPulse[axis] = c.index;
        ASSERT_EQ(zelCmdExecuteHoming(axis, -1.5, 120.0, 30.0, c.reverse), RESULT_OK) << JoinedNotifications();
        const std::vector<std::uint8_t> homing = Sent(0xD0AA);
        ASSERT_EQ(homing.size(), 32u);
        EXPECT_EQ(Float(homing, 8), -1.5f);
        // Like the speed of a move, the homing speed is divided by 60: 120 / 60 = 2.
        EXPECT_EQ(Float(homing, 12), 2.0f);
        EXPECT_EQ(Float(homing, 16), 30.0f);
        EXPECT_EQ(Word(homing, 20), c.mode);
        EXPECT_EQ(homing[24], axis);
        ++axis;
    }
}

TEST_F(Commands, HomeInPlaceWhenNeitherSensorNorIndexPulse) {
    State().config.axisConfig[4].HomeSensorInput = 0xFFFF;
    State().config.useIndexPulse[4] = false;
    simulator->DropNth(0xA09B, 0);  // nothing is awaited, so silence changes nothing
    ASSERT_EQ(zelCmdExecuteHoming(4, 7.25, 120, 30, -1), RESULT_OK);
    EXPECT_EQ(LastNotification(), "WARNING: 'Home Sensor' or 'Index Pulse' not used, executing home in place");
    const std::vector<std::uint8_t> home = Sent(0xA09B);
    // The same size as a homing datagram but another layout: the axis is a word at byte 8 and the
    // position follows at byte 12. The homing sequence has the position at byte 8 and the axis in
    // a single byte at 24.
    ASSERT_EQ(home.size(), 32u);
    EXPECT_EQ(Word(home, 8), 4u);
    EXPECT_EQ(Float(home, 12), 7.25f);
}

TEST_F(Commands, DacLimitsAreInclusiveAndRefusal315IsExplained) {
    const struct {
        // Both limits are tested on the value itself and just outside it, so turning an inclusive
        // comparison into a strict one, or the reverse, fails here.
        double volts;
        int32_t result;
    } cases[] = {{10.0, RESULT_OK}, {-10.0, RESULT_OK}, {10.001, RESULT_INVALID_ARGUMENT},
                 {-10.001, RESULT_INVALID_ARGUMENT}};  // a voltage that is not a number: below
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volts);
        simulator->ClearReceived();
        DrainNotifications();
        const int32_t result = zelCmdSetDACOutput(99, c.volts);
        if (c.result == RESULT_INVALID_ARGUMENT) {
            EXPECT_EQ(result, RESULT_INVALID_ARGUMENT);
            EXPECT_EQ(LastNotification(), "ERROR: Set DAC Output Failed. Output Voltage must be between 10V and -10V");
            EXPECT_TRUE(simulator->Received().empty());
        } else {
            // Sent; whether the controller takes a negative voltage is its own matter.
            EXPECT_NE(result, RESULT_INVALID_ARGUMENT);
            const std::vector<std::uint8_t> dac = Sent(0xA06E);
            ASSERT_EQ(dac.size(), 16u);
            // The word is 0 although the call passed 99: the first argument is neither checked nor
            // sent.
            EXPECT_EQ(Word(dac, 8), 0u);
            const float sent = Float(dac, 12);
            EXPECT_EQ(sent, static_cast<float>(c.volts));
        }
    }
}

constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
constexpr double POSITIVE_INFINITY = std::numeric_limits<double>::infinity();
// An ordinary double, but above the largest float of about 3.4e38, so converting it for the
// datagram would not give a finite value.
constexpr double BEYOND_FLOAT = 1e39;

// A value that is not finite would reach the machine as a target, a rate or a
// voltage: refused, naming the command and the argument, and nothing is sent.
TEST_F(Commands, ValuesThatAreNotFiniteAreRefusedAndNothingIsSent) {
    // Axis 2 and axis 4 are set up for the two ways of homing, so the checks are shown to hold on
    // both paths.
    State().config.axisConfig[2].HomeSensorInput = 5;  // homes to a sensor
    State().config.axisConfig[4].HomeSensorInput = NO_SENSOR;
    State().config.useIndexPulse[4] = false;  // homes in place
    // The limit applies to the argument as passed. A speed of -1e39 is refused even though a
    // sixtieth of it, about -1.67e37, would fit into a float, and the text names the caller's
    // number rather than the divided one.
    const struct {
        std::function<int32_t()> call;
        const char* text;
    } cases[] = {
        {[] { return zelCmdExecuteMove(0, NOT_A_NUMBER, 600, 100, 4, 1); },
         "ERROR: Execute Motion Failed. Position must be a finite number, not nan"},
        {[] { return zelCmdExecuteMove(0, 1, POSITIVE_INFINITY, 100, 4, 1); },
         "ERROR: Execute Motion Failed. Speed must be a finite number, not inf"},
        {[] { return zelCmdExecuteMove(0, 1, 600, -POSITIVE_INFINITY, 4, 1); },
         "ERROR: Execute Motion Failed. Acceleration must be a finite number, not -inf"},
        {[] { return zelCmdExecuteHoming(2, POSITIVE_INFINITY, 60, 1, 0); },
         "ERROR: Execute Homing Failed. Position must be a finite number, not inf"},
        {[] { return zelCmdExecuteHoming(2, 0, NOT_A_NUMBER, 1, 0); },
         "ERROR: Execute Homing Failed. Speed must be a finite number, not nan"},
        {[] { return zelCmdExecuteHoming(2, 0, 60, POSITIVE_INFINITY, 0); },
         "ERROR: Execute Homing Failed. Acceleration must be a finite number, not inf"},
        {[] { return zelCmdExecuteHoming(4, NOT_A_NUMBER, 60, 1, 0); },
         "ERROR: Execute Homing Failed. Position must be a finite number, not nan"},
        {[] { return zelCmdSetDACOutput(0, NOT_A_NUMBER); },
         "ERROR: Set DAC Output Failed. Voltage must be a finite number, not nan"},
        {[] { return zelCmdSetDACOutput(0, -POSITIVE_INFINITY); },
         "ERROR: Set DAC Output Failed. Voltage must be a finite number, not -inf"},
        // Finite, but an infinity once it is the float the datagram carries.
        {[] { return zelCmdExecuteMove(0, BEYOND_FLOAT, 600, 100, 4, 1); },
         "ERROR: Execute Motion Failed. Position must be at most 3.40282e+38 in size, not 1e+39"},
        {[] { return zelCmdExecuteMove(0, 1, -BEYOND_FLOAT, 100, 4, 1); },
         "ERROR: Execute Motion Failed. Speed must be at most 3.40282e+38 in size, not -1e+39"},
        {[] { return zelCmdExecuteHoming(2, 0, 60, BEYOND_FLOAT, 0); },
         "ERROR: Execute Homing Failed. Acceleration must be at most 3.40282e+38 in size, not 1e+39"},
        {[] { return zelCmdExecuteHoming(4, -BEYOND_FLOAT, 60, 1, 0); },
         "ERROR: Execute Homing Failed. Position must be at most 3.40282e+38 in size, not -1e+39"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        DrainNotifications();
        EXPECT_EQ(c.call(), RESULT_INVALID_ARGUMENT);
        // Comparing the whole list also proves that a refusal gives exactly one notification.
        EXPECT_EQ(DrainNotifications(), std::vector<std::string>{c.text});
    }
    EXPECT_TRUE(simulator->Received().empty());
}

// Online, arm state and axis are judged before the values, as for any other argument.
TEST_F(Commands, NotFiniteValuesAreJudgedAfterTheOtherChecks) {
    // The checks are taken from the inside out, one lifted at a time: first the arm state hides
    // the bad value, then the axis does, and after the disconnection being offline comes before
    // them.
    State().status.image.armed = 0;
    EXPECT_EQ(zelCmdExecuteMove(0, NOT_A_NUMBER, 600, 100, 4, 1), RESULT_WRONG_ARM_STATE);
    EXPECT_EQ(zelCmdExecuteHoming(0, NOT_A_NUMBER, 60, 1, 0), RESULT_WRONG_ARM_STATE);
    State().status.image.armed = 1;
    EXPECT_EQ(zelCmdExecuteMove(8, NOT_A_NUMBER, 600, 100, 4, 1), RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(LastNotification(), "ERROR: Execute Motion Failed. Axis number must be from 0 - 7");
    EXPECT_EQ(zelCmdExecuteHoming(8, NOT_A_NUMBER, 60, 1, 0), RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(LastNotification(), "ERROR: Execute Homing Failed. Axis number must be from 0 - 7");
    zelAPIDisconnect();
    DrainNotifications();
    EXPECT_EQ(zelCmdExecuteMove(0, NOT_A_NUMBER, 600, 100, 4, 1), RESULT_OFFLINE);
    EXPECT_EQ(LastNotification(), "ERROR: Execute Motion Failed. TRELK is currently Offline");
    EXPECT_EQ(zelCmdSetDACOutput(0, NOT_A_NUMBER), RESULT_OFFLINE);
    EXPECT_EQ(LastNotification(), "ERROR: Set DAC Output Failed. TRELK is currently Offline");
}

TEST_F(Commands, DacRefusedWithError315) {
    simulator->RefuseNth(0xA06E, 1, 315);
    EXPECT_EQ(zelCmdSetDACOutput(0, 5.0), RESULT_CONTROLLER_ERROR);
    // Code 315 yields two notifications in this order: the general refusal with the code in
    // decimal, then the explanation. The explained range starts at 0 V, while the library's own
    // check admits values down to -10 V.
    EXPECT_EQ(DrainNotifications(), (std::vector<std::string>{"ERROR: Set DAC Output Failed. ErrorCode: (315)",
                                                               "ERROR: Set DAC Output Failed. Voltage must be 0.00V - "
                                                               "10.00V"}));
}

TEST_F(Commands, DigitalOutputsAreOnlyRecorded) {
    // The rows build on each other, since one mask is kept throughout. Port 0 addresses the 32
    // bits directly; port 11 covers bits 0 to 7 of the mask, and port 12 starts at bit 8, so port
    // 12 bit 1 is bit 8 + 1 = 9, the one the first row set. The state counts by its low byte:
    // 0x100 switches off, -1 switches on. A refused row must leave the mask as it was.
    const struct {
        std::uint32_t port, bit;
        std::int32_t state;
        int32_t result;
        std::uint32_t mask;
    } steps[] = {
        {0, 9, 1, RESULT_OK, 1u << 9},          {12, 1, 0, RESULT_OK, 0},
        {12, 1, 1, RESULT_OK, 1u << 9},         {12, 1, 0x100, RESULT_OK, 0},
        {0, 31, 1, RESULT_OK, 1u << 31},        {11, 0, -1, RESULT_OK, (1u << 31) | 1u},
        {11, 8, 1, RESULT_INVALID_ARGUMENT, (1u << 31) | 1u},
        {10, 0, 1, RESULT_INVALID_ARGUMENT, (1u << 31) | 1u},
        {0, 32, 1, RESULT_INVALID_ARGUMENT, (1u << 31) | 1u},
        {15, 0, 1, RESULT_INVALID_ARGUMENT, (1u << 31) | 1u},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.port << "/" << step.bit << "/" << step.state);
        EXPECT_EQ(zelCmdSetDigitalOutput(step.port, step.bit, step.state), step.result);
        EXPECT_EQ(State().link.digitalOutputMask, step.mask);
    }
    EXPECT_TRUE(DrainNotifications().empty());
    EXPECT_TRUE(simulator->Received().empty());
}

TEST_F(Commands, OutputsAreRequestedOffAfterAReconnection) {
    // Puts bit 2 into the mask before the disconnection. If the mask outlived the link, the first
    // exchange afterwards would request 4 instead of 0 and switch an output on unasked.
    zelCmdSetDigitalOutput(11, 2, 1);
    zelAPIDisconnect();
    Connect();
    ASSERT_EQ(zelCmdDataExchange(), RESULT_OK);
    ASSERT_TRUE(simulator->WaitForCode(0xA033, 1, std::chrono::seconds(2)));
    EXPECT_EQ(Word(simulator->ReceivedWithCode(0xA033).back().bytes, 8), 0u);
}

TEST_F(Commands, ClearCommands) {
    ASSERT_EQ(zelCmdClearAxisPosition(7), RESULT_OK);
    EXPECT_EQ(LastNotification(), "Resetting axis 7");
    const std::vector<std::uint8_t> axis = Sent(0xA07F);
    EXPECT_EQ(axis.size(), 12u);
    ASSERT_EQ(zelCmdClearEncoderCounts(15), RESULT_OK);
    EXPECT_EQ(LastNotification(), "Clearing Encoder Channel");
    EXPECT_EQ(Sent(0xA091).size(), 12u);

    simulator->ClearReceived();
    // The motion flag of an axis is bit 16 + axis of the status flags, here bit 19 for axis 3.
    // Clearing a position is refused while the flag of that axis is set.
    State().status.image.statusFlags = 1u << (16 + 3);
    EXPECT_EQ(zelCmdClearAxisPosition(3), RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(LastNotification(), "ERROR: Reset Axis Position Failed. Cannot reset while motion is active");
    EXPECT_EQ(zelCmdClearAxisPosition(8), RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(LastNotification(), "ERROR: Reset Axis Position Failed. Axis number must be from 0 - 7");
    EXPECT_EQ(zelCmdClearAxisPosition(-1), RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(zelCmdClearEncoderCounts(16), RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(LastNotification(), "ERROR: Reset Encoder Counts Failed. Channel number must be from 0 - 15");
    EXPECT_EQ(zelCmdClearEncoderCounts(-1), RESULT_INVALID_ARGUMENT);
    EXPECT_TRUE(simulator->Received().empty());
}

// Builds on LinkTest directly, because here the status has to come from real exchanges: the
// simulator runs with its default options and nothing is written into the committed image by hand.
class MotionEndToEnd : public LinkTest {};

TEST_F(MotionEndToEnd, MovesReachTheirTargetsInUserUnits) {
    StartSimulator();
    Connect();
    Arm();
    // Sends a move, exchanges the status until this sequence ID is reported done, and then reads
    // the position. Waiting for the ID matters, since the status may still show the previous move
    // as finished. The position comes from the same committed status, so it must be read after the
    // wait.
    const auto moveAndWait = [&](double position, std::int32_t type, std::int32_t id) {
        EXPECT_EQ(zelCmdExecuteMove(0, position, 600.0, 100.0, type, id), RESULT_OK) << JoinedNotifications();
        uint8_t done = 0;
        ExchangeUntil([&] { return zelStatusIsMotionDone(0, id, &done) == RESULT_OK && done == 1; });
        double where = 0;
        EXPECT_EQ(zelStatusGetAxisPosition(0, &where), RESULT_OK);
        return where;
    };
    EXPECT_DOUBLE_EQ(moveAndWait(2.5, 4, 42), 2.5);   // absolute, CountsPerUnit 100
    // Relative to where the first move ended: 2.5 - 1.0 = 1.5. At 100 counts per unit that is the
    // 150 the simulator must hold at the end.
    EXPECT_DOUBLE_EQ(moveAndWait(-1.0, 2, 43), 1.5);  // relative
    int32_t sequence = 0;
    zelStatusGetMotionSequenceID(0, &sequence);
    EXPECT_EQ(sequence, 43);
    EXPECT_EQ(simulator->Position(0), 150);
}

// The tries come from the link's waits: more of them than the library ships with
// take an answer that comes later than those would have waited.
TEST_F(Commands, TheWaitsOfTheLinkSetHowLongACommandWaitsForItsAnswer) {
    simulator->SetLatency(std::chrono::milliseconds(300));
    // Changed after the connection is up, and still in force for the next move: the waits are
    // taken from the link when a command runs, not fixed when it connects.
    State().link.waits.motion.tries = 10000;
    EXPECT_EQ(zelCmdExecuteMove(0, 1.0, 600.0, 100.0, 4, 1), RESULT_OK) << JoinedNotifications();
    simulator->SetLatency(std::chrono::microseconds(0));
}
