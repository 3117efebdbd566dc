// Form1's loop and handlers against the simulated controller: connecting by itself,
// showing the status, arming, jogging, moving, homing, the outputs, a controller's
// own disarm, number boxes that hold no number, an idle start and the quit event.
#include <QTest>

#include <csignal>
#include <cstring>

#include "sample/qt/console_quit_watcher.h"
#include "sim/protocol.h"
#include "sim/simulator.h"
#include "tests/sample/sample_fixture.h"

using namespace std::chrono_literals;
using namespace trelk::sample;
using namespace trelk::sample::test;

namespace {

namespace code = trelk::sim::protocol::code;

// ExpectNoMotionSent looks for these codes. Status requests are left out because the ticks go on
// sending them whether or not an axis is to move.
constexpr std::uint32_t MOTION_CODES[] = {code::MOVE, code::CANCEL, code::CANCEL_OPTION, code::HOMING,
                                          code::HOME_IN_PLACE};
// Tested as a mask against the 32-bit word at offset 20 of a homing datagram, so other flags in
// that word do not matter.
constexpr std::uint32_t HOMING_REVERSE = 0x200;
constexpr std::uint32_t STATUS_ESTOP = 1u << 6;
// Turns the simulator's positions, which are in counts, into the units the window shows: -2500
// counts read as "-2.5".
constexpr float COUNTS_PER_UNIT = 1000.0f;  // every axis of the test configuration

// Reads a field out of a datagram by memcpy, so the offset need not be aligned for Value. A
// datagram too short for the field gives zero instead of a read past its end: a float at offset 24
// needs at least 28 bytes. A check that expects 0 therefore relies on Sent having reported a
// missing datagram.
template <typename Value>
Value At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    Value value{};
    if (offset + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Runs the Qt window and the simulated controller in one process. The tests advance the window
// themselves with Tick and TickUntil, so they can look at its state between a click and the next
// tick; only the quit test starts Timer1.
class WindowLoop : public SampleWindow {
protected:
    void SetUp() override {
        SampleWindow::SetUp();
        simulator = std::make_unique<trelk::sim::Simulator>();
        // A fatal failure here makes gtest skip the test's body but still run TearDown, which
        // finds a simulator because it was created the line before.
        ASSERT_TRUE(simulator->Start());
    }
    void TearDown() override {
        // The base fixture is taken down first, while the controller can still answer. Stop must
        // accept a simulator that is already stopped, as the test that loses the controller stops
        // it in its body.
        SampleWindow::TearDown();
        simulator->Stop();
    }

    // Started beside the test configuration, connected, and showing the status.
    void StartConnected(const QString& configuration = QStringLiteral(TRELK_TEST_CONFIGURATION)) {
        // The file has to be in place before StartWindow, since the start loads it and a window
        // without a configuration stays idle.
        PlaceConfiguration(configuration);
        StartWindow();
        // The input boxes keep the window's background until a status has been shown; after that
        // box 0 is either set or clear, and both end the wait. A failed ASSERT leaves only this
        // helper, not the test that called it.
        ASSERT_TRUE(TickUntil([&] { return Inputs().Color(0) != WindowBackground(); })) << Text("logLabel").toStdString();
    }

    // Press and release are delivered before this returns, so the handler has already run when the
    // next line looks at the window. A disabled widget ignores the click, which is why tests wait
    // for isEnabled before some clicks.
    void Click(const char* name) { QTest::mouseClick(Find<QWidget>(name), Qt::LeftButton); }

    // Armed by the button, and the controller's status already shows it (outputs 0
    // and 1 follow the armed state that the library last received).
    void Arm() {
        // Outputs still reported on from an earlier arm would end the wait below too early.
        ASSERT_TRUE(TickUntil([&] { return Outputs().Color(0) == CLEAR_COLOR; }));
        Click("armButton");
        // The handler changes the caption itself, so no tick is needed before this check. A
        // refused arm leaves the caption alone and puts its reason in the log, which is printed
        // here.
        ASSERT_EQ(Text("armButton"), QStringLiteral("DISARM")) << Text("logLabel").toStdString();
        ASSERT_TRUE(TickUntil([&] { return Outputs().Color(0) == SET_COLOR && Outputs().Color(1) == SET_COLOR; }));
    }

    // The one datagram of code received since the last ClearReceived.
    std::vector<std::uint8_t> Sent(std::uint32_t code) {
        // The datagram may reach the simulator a little after the click, hence the wait before the
        // count. EXPECT is used because a function that returns a value cannot use ASSERT; without
        // a datagram the result is empty and At reads zeros from it. Callers clear the record just
        // before their action, or an earlier datagram of the same code would be counted too.
        EXPECT_TRUE(simulator->WaitForCode(code, 1, 2s)) << std::hex << "no datagram 0x" << code;
        const std::vector<trelk::sim::Datagram> sent = simulator->ReceivedWithCode(code);
        EXPECT_EQ(sent.size(), 1u) << std::hex << "datagrams 0x" << code;
        return sent.empty() ? std::vector<std::uint8_t>{} : sent.front().bytes;
    }

    // Looks at the record as it stands, without waiting, so callers tick a few times first to let
    // a datagram sent by mistake arrive.
    void ExpectNoMotionSent() {
        for (std::uint32_t code : MOTION_CODES) {
            EXPECT_TRUE(simulator->ReceivedWithCode(code).empty()) << std::hex << "sent 0x" << code;
        }
    }

    // Expects the same state of all five buttons. With true this holds only between the arm click
    // and the next tick, which switches Cancel off again while the axis stands still.
    void ExpectMotionButtonsEnabled(bool enabled) {
        for (const char* name : {"executeMotionButton", "cancelMotionButton", "homeButton", "jogPlusButton",
                                 "jogMinusButton"}) {
            EXPECT_EQ(Find<QWidget>(name)->isEnabled(), enabled) << name;
        }
    }

    std::unique_ptr<trelk::sim::Simulator> simulator;
};

}  // namespace

// Ticking by hand separates what the start does from what the first tick does: the start only
// loads the file, and a single tick then connects, shows the serial and downloads the
// configuration.
TEST_F(WindowLoop, StartLoadsTheConfigurationAndTheFirstTickConnects) {
    PlaceConfiguration();
    StartWindow();
    EXPECT_TRUE(simulator->Received().empty()) << "start itself sends nothing";

    Tick();
    EXPECT_EQ(Text("serialLabel"), QStringLiteral("Serial: a1b2c3"));
    EXPECT_EQ(Text("logLabel"), QString());
    EXPECT_NE(simulator->SessionId(), 0u);
    EXPECT_EQ(simulator->CyclePeriod(), 10u);
    // The configuration beside the program is the one downloaded.
    EXPECT_EQ(At<float>(simulator->AxisConfigRecord(0), 48), COUNTS_PER_UNIT);
    // The connecting tick still shows no status.
    EXPECT_EQ(Inputs().Color(0), WindowBackground());

    simulator->SetPosition(1, -2500);
    // 0b1001 | 1 << 15 is 0x8009, so exactly inputs 0, 3 and 15 are on in the loop below.
    simulator->SetDigitalInputs(0b1001u | 1u << 15, 0xFFFFFFFFu);
    ASSERT_TRUE(TickUntil([&] { return Text("yPosTextbox") == QStringLiteral("-2.5"); }));
    EXPECT_EQ(Text("xPosTextbox"), QStringLiteral("0"));
    for (int i = 0; i < 16; ++i) {
        const bool on = i == 0 || i == 3 || i == 15;
        EXPECT_EQ(Inputs().Color(i), on ? SET_COLOR : CLEAR_COLOR) << "input " << i;
    }
    // Disarmed: outputs 0 and 1 are held off.
    EXPECT_EQ(Outputs().Color(0), CLEAR_COLOR);
    EXPECT_EQ(simulator->OutputsApplied() & 0x3u, 0u);
    // "Arm" is the caption before the first arming; once the window has shown a disarm it reads
    // "ARM". The difference tells whether a disarm was ever shown.
    EXPECT_EQ(Text("armButton"), QStringLiteral("Arm"));
}

TEST_F(WindowLoop, PositionsFollowAMove) {
    StartConnected();
    Arm();
    const struct {
        int axis;
        const char* target;
        const char* box;
    } moves[] = {{0, "12.5", "xPosTextbox"}, {2, "-3.25", "zPosTextbox"}};
    // The box is in units per minute and the datagram in units per second: 60000 / 60 gives the
    // 1000 expected at offset 20. The acceleration is sent as typed.
    Find<QLineEdit>("speedTextbox")->setText(QStringLiteral("60000"));
    Find<QLineEdit>("accelTextbox")->setText(QStringLiteral("10000"));
    for (const auto& move : moves) {
        SCOPED_TRACE(move.target);
        Find<QComboBox>("axisCombobox")->setCurrentIndex(move.axis);
        Find<QLineEdit>("positionTextbox")->setText(QLatin1String(move.target));
        // Execute can be used again once the axis of the previous move stands still.
        ASSERT_TRUE(TickUntil([&] { return Find<QWidget>("executeMotionButton")->isEnabled(); }));
        // Cleared in each round, since Sent accepts exactly one MOVE and the second round would
        // otherwise count the first one's too.
        simulator->ClearReceived();
        Click("executeMotionButton");
        const std::vector<std::uint8_t> sent = Sent(code::MOVE);
        EXPECT_EQ(At<std::uint16_t>(sent, 8), MOVE_ABSOLUTE);
        EXPECT_EQ(At<std::uint16_t>(sent, 10), move.axis);
        // Both targets, 12.5 and -3.25, are exact in binary, so the floats can be compared for
        // equality.
        EXPECT_EQ(At<float>(sent, 12), QString::fromLatin1(move.target).toFloat());
        EXPECT_EQ(At<float>(sent, 16), 10000.0f);
        EXPECT_EQ(At<float>(sent, 20), 1000.0f);  // units per second
        EXPECT_EQ(At<std::int32_t>(sent, 24), EXECUTE_SEQUENCE_ID);
        EXPECT_TRUE(TickUntil([&] { return Text(move.box) == QLatin1String(move.target); })) << Text(move.box).toStdString();
    }
    // Y was never selected, so neither move may have touched its position.
    EXPECT_EQ(Text("yPosTextbox"), QStringLiteral("0"));
}

// An arm the controller refuses shows the library's reason in the Log box; the arm
// button and the motion buttons stay as they were.
TEST_F(WindowLoop, ArmRefusedUnderEStopShowsWhyInTheLog) {
    StartConnected();
    simulator->SetEStop(true);
    // Arm() cannot be used here because it asserts that arming succeeds. The caption is remembered
    // before the click, to be compared with the one after the refusal.
    const QString caption = Text("armButton");
    Click("armButton");
    EXPECT_NE(Text("logLabel").indexOf(QStringLiteral("ErrorCode: (109)")), -1) << Text("logLabel").toStdString();
    EXPECT_EQ(Text("armButton"), caption);
    EXPECT_FALSE(simulator->Armed());
}

TEST_F(WindowLoop, ArmShowsDisarmInGreenAndFollowsTheAxisMotion) {
    StartConnected();
    Arm();
    // A second round shows that arming enables what disarming disabled.
    Click("armButton");
    ASSERT_EQ(Text("armButton"), QStringLiteral("ARM"));
    // No tick has run since the click, so it is the disarm handler itself that switches the
    // buttons off.
    ExpectMotionButtonsEnabled(false);
    // The old armed status must be gone before arming again, or the later wait for output 0 to be
    // set would be met by the first arming.
    ASSERT_TRUE(TickUntil([&] { return Outputs().Color(0) == CLEAR_COLOR; }));
    Click("armButton");
    EXPECT_EQ(Text("armButton"), QStringLiteral("DISARM"));
    EXPECT_EQ(ArmButtonColor(), SET_COLOR);
    EXPECT_EQ(Text("logLabel"), QStringLiteral("Controller Armed"));
    // Has to come before the next TickUntil, whose ticks switch Cancel off while the axis is at
    // rest.
    ExpectMotionButtonsEnabled(true);
    ASSERT_TRUE(TickUntil([&] { return Outputs().Color(0) == SET_COLOR; }));
    EXPECT_TRUE(simulator->Armed());
    EXPECT_EQ(simulator->ArmParameter(), 7);

    // While the selected axis stands still only Execute and Home can be used ...
    auto* execute = Find<QPushButton>("executeMotionButton");
    auto* cancel = Find<QPushButton>("cancelMotionButton");
    auto* home = Find<QPushButton>("homeButton");
    Tick();
    EXPECT_TRUE(execute->isEnabled());
    EXPECT_TRUE(home->isEnabled());
    EXPECT_FALSE(cancel->isEnabled());
    // ... and while it moves only Cancel.
    Find<QLineEdit>("positionTextbox")->setText(QStringLiteral("500"));
    // At the window's 100 units/min a move of 500 units takes about five minutes, so the axis is
    // surely still moving when Cancel is checked and clicked.
    Click("executeMotionButton");
    ASSERT_TRUE(TickUntil([&] { return cancel->isEnabled(); }));
    EXPECT_FALSE(execute->isEnabled());
    EXPECT_FALSE(home->isEnabled());
    simulator->ClearReceived();
    Click("cancelMotionButton");
    // The word at offset 8 of a cancel is the axis index, here 0 for X.
    EXPECT_EQ(At<std::uint32_t>(Sent(code::CANCEL), 8), 0u);
    EXPECT_TRUE(TickUntil([&] { return execute->isEnabled() && home->isEnabled() && !cancel->isEnabled(); }));
}

// A jog is an absolute move to a target far out of reach, 9999 or -9999 units, which the release
// cuts short with a cancel. The rows use the left, right and middle button in turn.
TEST_F(WindowLoop, JogMovesWhileAnyMouseButtonIsHeld) {
    StartConnected();
    Arm();
    const struct {
        const char* button;
        Qt::MouseButton mouse;
        float target;
    } jogs[] = {{"jogPlusButton", Qt::LeftButton, 9999.0f},
                {"jogMinusButton", Qt::RightButton, -9999.0f},
                {"jogPlusButton", Qt::MiddleButton, 9999.0f}};
    // Index 1 is Y; the same 1 is expected in the move at offset 10 and in the cancel at offset 8.
    Find<QComboBox>("axisCombobox")->setCurrentIndex(1);
    for (const auto& jog : jogs) {
        SCOPED_TRACE(std::string(jog.button) + " with mouse button " + std::to_string(jog.mouse));
        simulator->ClearReceived();
        QTest::mousePress(Find<QWidget>(jog.button), jog.mouse);
        const std::vector<std::uint8_t> move = Sent(code::MOVE);
        EXPECT_EQ(At<std::uint16_t>(move, 8), MOVE_ABSOLUTE);
        EXPECT_EQ(At<std::uint16_t>(move, 10), 1);
        EXPECT_EQ(At<float>(move, 12), jog.target);
        EXPECT_EQ(At<float>(move, 16), 10.0f);
        // 100 units per minute is about 1.67 units per second. The quotient is formed in float, as
        // equality is exact here.
        EXPECT_EQ(At<float>(move, 20), 100.0f / 60.0f);
        EXPECT_EQ(At<std::int32_t>(move, 24), JOG_SEQUENCE_ID);
        EXPECT_TRUE(simulator->ReceivedWithCode(code::CANCEL).empty()) << "cancelled while held";

        QTest::mouseRelease(Find<QWidget>(jog.button), jog.mouse);
        EXPECT_EQ(At<std::uint32_t>(Sent(code::CANCEL), 8), 1u);
        // A second release has no jog left to cancel.
        QTest::mouseRelease(Find<QWidget>(jog.button), jog.mouse);
        // The record was cleared at the head of the round, so this count covers both releases.
        EXPECT_EQ(simulator->ReceivedWithCode(code::CANCEL).size(), 1u);
    }
}

// The configuration shipped beside the program enables soft limits on every axis,
// far short of the jog's target of 9999 units: the jog still moves the axis.
TEST_F(WindowLoop, JogWithTheShippedConfigurationMovesAndStopsOnRelease) {
    StartConnected(QStringLiteral(TRELK_SHIPPED_CONFIGURATION));
    Arm();
    QWidget* jogPlus = Find<QWidget>("jogPlusButton");
    QTest::mousePress(jogPlus, Qt::LeftButton);
    // X: 320 counts per unit; at the window's 100 units/min it runs about 530 counts/s.
    ASSERT_TRUE(TickUntil([&] { return simulator->Position(0) > 200; })) << Text("logLabel").toStdString();
    // The axis is past 200 counts, 0.625 of a unit at 320 counts per unit, so it was truly moving
    // when the button is let go.
    QTest::mouseRelease(jogPlus, Qt::LeftButton);
    ASSERT_TRUE(TickUntil([&] { return !simulator->Moving(0); }));
    // Read only once the axis no longer moves, so the five ticks below must find exactly the same
    // position.
    const std::int32_t stopped = simulator->Position(0);
    // 96000 counts are 300 units at 320 counts per unit, X's high soft limit.
    EXPECT_LT(stopped, 96000) << "the jog ran on to the soft limit";
    Tick(5);
    EXPECT_EQ(simulator->Position(0), stopped);
    EXPECT_TRUE(simulator->Armed());
}

TEST_F(WindowLoop, JogWithTheShippedConfigurationStopsAtTheSoftLimit) {
    StartConnected(QStringLiteral(TRELK_SHIPPED_CONFIGURATION));
    Arm();
    // Starts at 95840 counts: 160 / 320 is half a unit, so the slow jog reaches the limit soon.
    simulator->SetPosition(0, 96000 - 160);  // half a unit below X's high soft limit
    QWidget* jogPlus = Find<QWidget>("jogPlusButton");
    QTest::mousePress(jogPlus, Qt::LeftButton);
    ASSERT_TRUE(TickUntil([&] { return simulator->AtSoftLimit(0); })) << simulator->Position(0);
    EXPECT_EQ(simulator->Position(0), 96000);
    EXPECT_FALSE(simulator->Moving(0));
    // The button was held until here, so the limit and not the release stopped the axis. The
    // release that follows must neither move nor disarm it.
    QTest::mouseRelease(jogPlus, Qt::LeftButton);
    Tick(5);
    EXPECT_EQ(simulator->Position(0), 96000);
    EXPECT_TRUE(simulator->Armed());
    EXPECT_EQ(Text("armButton"), QStringLiteral("DISARM"));
}

TEST_F(WindowLoop, NoAxisSelectedSendsNothing) {
    StartConnected();
    Arm();
    auto* combo = Find<QComboBox>("axisCombobox");
    // The combo box is editable, so its text can be something that is none of its items. "W" names
    // no axis, and each handler then has to send nothing.
    combo->lineEdit()->clear();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("W"));
    simulator->ClearReceived();
    Click("executeMotionButton");
    Click("homeButton");
    Click("cancelMotionButton");
    for (const char* jog : {"jogPlusButton", "jogMinusButton"}) {
        QTest::mousePress(Find<QWidget>(jog), Qt::LeftButton);
        QTest::mouseRelease(Find<QWidget>(jog), Qt::LeftButton);
    }
    // Gives a datagram sent by mistake time to arrive before the record is checked.
    Tick(3);
    ExpectNoMotionSent();

    // Typed text that is one of the items selects that axis.
    combo->lineEdit()->clear();
    QTest::keyClicks(combo->lineEdit(), QStringLiteral("Z"));
    Click("executeMotionButton");
    EXPECT_EQ(At<std::uint16_t>(Sent(code::MOVE), 10), 2u);
}

TEST_F(WindowLoop, MoveTypeFollowsTheOptionButtons) {
    StartConnected();
    Arm();
    const struct {
        // Relative comes first and last, so a switch in both directions is checked, not just the
        // state after the start.
        const char* option;
        std::uint16_t moveType;
    } options[] = {{"relativeMotionOption", 2}, {"absoluteMotionOption", 4}, {"relativeMotionOption", 2}};
    Find<QLineEdit>("positionTextbox")->setText(QStringLiteral("0.5"));
    for (const auto& option : options) {
        SCOPED_TRACE(option.option);
        Click(option.option);
        ASSERT_TRUE(Find<QRadioButton>(option.option)->isChecked());
        simulator->ClearReceived();
        // No tick runs between the rounds, so Execute has not yet been switched off by the motion
        // of the previous move.
        Click("executeMotionButton");
        EXPECT_EQ(At<std::uint16_t>(Sent(code::MOVE), 8), option.moveType);
    }
}

TEST_F(WindowLoop, HomeSendsTheReverseFlagWhenChecked) {
    StartConnected();
    Arm();
    auto* reverse = Find<QCheckBox>("homeReverseCheckbox");
    Find<QComboBox>("axisCombobox")->setCurrentIndex(2);
    Find<QLineEdit>("positionTextbox")->setText(QStringLiteral("4"));
    for (bool checked : {true, false}) {
        SCOPED_TRACE(checked ? "checked" : "not checked");
        // The check box starts unchecked, so the first click checks it and the second clears it
        // again, matching the loop's order.
        QTest::mouseClick(reverse, Qt::LeftButton);
        ASSERT_EQ(reverse->isChecked(), checked);
        simulator->ClearReceived();
        Click("homeButton");
        // Waits for at least one homing datagram and reads the first; unlike Sent, this does not
        // insist on a single one.
        ASSERT_TRUE(simulator->WaitForCode(code::HOMING, 1, 2s));
        const std::vector<std::uint8_t> homing = simulator->ReceivedWithCode(code::HOMING).front().bytes;
        EXPECT_EQ(At<std::uint8_t>(homing, 24), 2);
        // Home sends the number in the Position box along, as a float at offset 8; the axis is the
        // single byte at offset 24.
        EXPECT_EQ(At<float>(homing, 8), 4.0f);
        EXPECT_EQ((At<std::uint32_t>(homing, 20) & HOMING_REVERSE) != 0, checked);
        // The homing axis stops again before the next round.
        ASSERT_TRUE(TickUntil([&] { return Find<QWidget>("cancelMotionButton")->isEnabled(); }));
        Click("cancelMotionButton");
        // Both conditions are needed: the button shows what the last tick saw, while Moving asks
        // the simulator directly.
        ASSERT_TRUE(TickUntil([&] { return Find<QWidget>("homeButton")->isEnabled() && !simulator->Moving(2); }));
    }
}

TEST_F(WindowLoop, OutputBoxesToggleAndOutputsZeroAndOneFollowTheArmState) {
    StartConnected();
    Arm();
    ASSERT_EQ(Outputs().Color(2), CLEAR_COLOR);
    // From here on the record holds only requests sent after the clicks, which the loop over them
    // below depends on.
    simulator->ClearReceived();
    // Both clicks come before the next tick: one asks for output 0 off, the other for output 2 on,
    // and only the second may take effect.
    QTest::mouseClick(Outputs().box(0), Qt::LeftButton);
    QTest::mouseClick(Outputs().box(2), Qt::LeftButton);
    ASSERT_TRUE(TickUntil([&] { return Outputs().Color(2) == SET_COLOR; }));
    Tick(5);
    EXPECT_EQ(Outputs().Color(0), SET_COLOR);
    EXPECT_EQ(Outputs().Color(2), SET_COLOR);
    // The tick puts output 0 back before its exchange: the controller never saw it off.
    const std::vector<trelk::sim::Datagram> requests = simulator->ReceivedWithCode(code::STATUS);
    // Without a request the loop below would check nothing and pass.
    ASSERT_FALSE(requests.empty());
    // The word at offset 8 of a status request carries the wanted outputs; bits 0 and 1 must be
    // set in every one.
    for (const trelk::sim::Datagram& request : requests) EXPECT_EQ(At<std::uint32_t>(request.bytes, 8) & 0x3u, 0x3u);
    // 0x7 is outputs 0, 1 and 2. After the second click only 0 and 1 remain, which is 0x3.
    EXPECT_EQ(simulator->OutputsApplied() & 0xFFu, 0x7u);

    // Toggled against the reported state: a second click turns output 2 off again.
    QTest::mouseClick(Outputs().box(2), Qt::LeftButton);
    EXPECT_TRUE(TickUntil([&] { return Outputs().Color(2) == CLEAR_COLOR; }));
    EXPECT_EQ(simulator->OutputsApplied() & 0xFFu, 0x3u);
}

TEST_F(WindowLoop, ControllerDisarmShowsArmInRedAndTheNewestNotification) {
    StartConnected();
    const struct {
        const char* reason;
        std::uint32_t statusFlags;
        std::uint32_t faultFlags;
        const char* notification;
    } disarms[] = {
        {"E-stop", STATUS_ESTOP, 0, "ERROR: ESTOP Switch Triggered"},
        {"low limit switch of motor 2", 0, 1u << 2, "ERROR: Limit Switch Low Triggered for Motor 2"},
    };
    for (const auto& disarm : disarms) {
        SCOPED_TRACE(disarm.reason);
        // Each round arms anew, since the disarm of the round before has left the window showing
        // "ARM".
        Arm();
        simulator->ControllerDisarm(disarm.statusFlags, disarm.faultFlags);
        // Nothing is clicked here: a tick finds the controller disarmed and changes the caption.
        // The colour, buttons and log are checked without ticking again, so that tick must have
        // set them too.
        ASSERT_TRUE(TickUntil([&] { return Text("armButton") == QStringLiteral("ARM"); }));
        EXPECT_EQ(ArmButtonColor(), CLEAR_COLOR);
        ExpectMotionButtonsEnabled(false);
        EXPECT_EQ(Text("logLabel"), QLatin1String(disarm.notification));
    }
}

TEST_F(WindowLoop, DisarmByTheButtonShowsTheNewestNotificationOrNothing) {
    StartConnected();
    Arm();
    Click("armButton");
    EXPECT_EQ(Text("armButton"), QStringLiteral("ARM"));
    EXPECT_EQ(ArmButtonColor(), CLEAR_COLOR);
    EXPECT_EQ(Text("logLabel"), QStringLiteral("Controller Armed")) << "kept until the controller shows it";
    ASSERT_TRUE(TickUntil([&] { return Text("logLabel") != QStringLiteral("Controller Armed"); }));
    EXPECT_EQ(Text("logLabel"), QStringLiteral("TRELK Disarmed"));

    Arm();
    Click("armButton");
    // Empties the library's notifications before any tick has run, so the tick that finds the
    // controller disarmed has none to show and clears the log.
    DrainNotifications();
    ASSERT_TRUE(TickUntil([&] { return Text("logLabel") != QStringLiteral("Controller Armed"); }));
    EXPECT_EQ(Text("logLabel"), QString());
}

TEST_F(WindowLoop, LongNotificationReachesTheLogWhole) {
    StartConnected();
    Arm();
    Click("armButton");
    // A notification far longer than 200 characters is the newest when the tick shows it.
    const QString path = QStringLiteral("/missing/") + QString(170, QLatin1Char('p')) + QStringLiteral(".xml");
    // The file does not exist, so the failed load becomes the newest notification. It has to come
    // after the disarm click and before the next tick, which shows only the newest.
    api->zelAPILoadXMLConfig(path.toLocal8Bit().constData());
    ASSERT_TRUE(TickUntil([&] { return Text("logLabel") != QStringLiteral("Controller Armed"); }));
    // The path alone is 9 + 170 + 4 = 183 characters; the text around it takes the message past
    // 200.
    EXPECT_GT(Text("logLabel").size(), 200);
    // Looks for the path with both its quotes, so a message cut anywhere inside the path fails.
    EXPECT_TRUE(Text("logLabel").contains(QLatin1Char('\'') + path + QLatin1Char('\''))) << Text("logLabel").toStdString();
}

TEST_F(WindowLoop, NumberBoxWithoutANumberSendsNothing) {
    StartConnected();
    Arm();
    const struct {
        const char* box;
        const char* text;
        const char* action;  // a button clicked, or a jog button pressed and released
        const char* message;
    } cases[] = {
        {"positionTextbox", "12,5", "executeMotionButton",
         "ERROR: The Position box holds no number (\"12,5\"); nothing was sent."},
        {"speedTextbox", "", "jogPlusButton", "ERROR: The Speed (units/min) box holds no number (\"\"); nothing was sent."},
        {"accelTextbox", "fast", "homeButton",
         "ERROR: The Accel (units/sec2) box holds no number (\"fast\"); nothing was sent."},
        {"positionTextbox", "inf", "homeButton", "ERROR: The Position box holds no number (\"inf\"); nothing was sent."},
        {"accelTextbox", "1e999", "jogMinusButton",
         "ERROR: The Accel (units/sec2) box holds no number (\"1e999\"); nothing was sent."},
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(std::string(entry.box) + " \"" + entry.text + "\" for " + entry.action);
        auto* box = Find<QLineEdit>(entry.box);
        // Put back at the end of the round, so that each case has only its own box without a
        // number.
        const QString kept = box->text();
        box->setText(QLatin1String(entry.text));
        simulator->ClearReceived();
        auto* action = Find<QWidget>(entry.action);
        // Press and release suit both kinds of action: a jog button acts on the press, the others
        // on the completed click.
        QTest::mousePress(action, Qt::LeftButton);
        QTest::mouseRelease(action, Qt::LeftButton);
        Tick(2);
        ExpectNoMotionSent();
        // Checked after two ticks, so this also shows that the ticks leave the message standing
        // while the controller stays armed.
        EXPECT_EQ(Text("logLabel"), QLatin1String(entry.message));
        box->setText(kept);
    }
}

TEST_F(WindowLoop, FailedConfigurationLoadLeavesTheProgramIdle) {
    const struct {
        const char* what;
        const char* file;  // nullptr: no configuration file at all
    } loads[] = {{"no configuration file", nullptr}, {"another root element", "<MachineSetup/>\n"}};
    for (const auto& load : loads) {
        SCOPED_TRACE(load.what);
        // Removes what the previous round left, so the first case really has no file and the
        // second only its own.
        QFile::remove(folder.filePath(QLatin1String(CONFIGURATION_FILE)));
        if (load.file) {
            // The QFile lives in this block only: its destructor closes it, which writes the text
            // out before StartWindow reads the file.
            QFile file(folder.filePath(QLatin1String(CONFIGURATION_FILE)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(load.file);
        }
        StartWindow();
        // Twenty ticks with a pause after each give a window that wrongly searches for the
        // controller time to be noticed.
        for (int i = 0; i < 20; ++i) {
            Tick();
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(simulator->Received().empty()) << "an idle program sends nothing";
        EXPECT_EQ(Text("serialLabel"), QStringLiteral("Serial:"));
        EXPECT_EQ(Text("logLabel"), QString());
        EXPECT_EQ(Inputs().Color(0), WindowBackground());
        // The buttons still call the library, which refuses while offline.
        Click("armButton");
        EXPECT_EQ(Text("armButton"), QStringLiteral("Arm"));
        EXPECT_TRUE(simulator->ReceivedWithCode(code::ARM).empty());
    }
}

// slow: sits out the link timeout
TEST_F(WindowLoop, LosingTheControllerShowsOfflineAndDisarmed) {
    StartConnected();
    Arm();
    simulator->Stop();
    // The link times out after 2000 ms without a status reply.
    ASSERT_TRUE(TickUntil([&] { return Text("serialLabel") == QStringLiteral("Serial: OFFLINE"); }, 10s));
    EXPECT_EQ(Text("logLabel"), QStringLiteral("Controller OFFLINE"));
    EXPECT_EQ(Text("armButton"), QStringLiteral("ARM"));
    ExpectMotionButtonsEnabled(false);
    // Offline means that the state is unknown: the boxes go back to the window's background, not
    // to the colour of an output that is off.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(Outputs().Color(i), WindowBackground()) << "output " << i;
}

// slow: a pulled cable sits out the link timeout
TEST_F(WindowLoop, PulledCableTakesTheLinkDownAndTheWindowConnectsAndDownloadsAgainByItself) {
    StartConnected();
    Arm();
    const std::uint32_t firstSession = simulator->SessionId();
    // Drops the first download from the record, so that the eight axis records counted below can
    // only come from the second.
    simulator->ClearReceived();
    // Longer than the window's link timeout of 2000 ms, with room for a slow tick.
    simulator->PullCable(3500ms);
    ASSERT_TRUE(TickUntil([&] { return Text("serialLabel") == QStringLiteral("Serial: OFFLINE"); }, 10s));
    EXPECT_EQ(Text("logLabel"), QStringLiteral("Controller OFFLINE"));
    EXPECT_EQ(Text("armButton"), QStringLiteral("ARM"));
    // The cable is out for 3500 ms and the link times out after 2000 ms, which leaves about 1500
    // ms for the window to show offline while the controller is still silent.
    EXPECT_TRUE(simulator->Faults().Silent()) << "offline only after the cable was back";

    // Every offline tick searches again; once the cable is back one of them connects.
    ASSERT_TRUE(TickUntil([&] { return Text("serialLabel") == QStringLiteral("Serial: a1b2c3"); }, 10s))
        << Text("logLabel").toStdString();
    // A new session shows that the window connected again and did not just carry on with the old
    // link.
    EXPECT_NE(simulator->SessionId(), firstSession);
    EXPECT_EQ(simulator->ReceivedWithCode(code::AXIS_CONFIG).size(), 8u) << "the configuration was not downloaded again";
    EXPECT_EQ(At<float>(simulator->AxisConfigRecord(0), 48), COUNTS_PER_UNIT);
    EXPECT_FALSE(simulator->Armed()) << "the download disarms";
    simulator->SetDigitalInputs(1u << 4, 0);
    EXPECT_TRUE(TickUntil([&] { return Inputs().Color(4) == SET_COLOR; })) << "the status is not shown again";
}

TEST_F(WindowLoop, QuitEventEndsTheEventLoop) {
    PlaceConfiguration();
    StartWindow();
    // The watcher must exist before SIGINT is raised, as the signal's default action would end the
    // test program.
    ConsoleQuitWatcher watcher(*api);
    ASSERT_TRUE(watcher.watching());
    QObject::connect(&watcher, &ConsoleQuitWatcher::quitRequested, &TestApplication(), &QCoreApplication::quit);
    // The program's own loop runs as it does for a user: Timer1 drives the window.
    Find<QTimer>("Timer1")->start();
    // Both timers fire only once exec runs the loop, so the signal surely arrives while it is
    // running. The second is a watchdog: it leaves with 3, whereas quit leaves with 0.
    QTimer::singleShot(50ms, [] { std::raise(SIGINT); });
    QTimer::singleShot(10s, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QCoreApplication::exec(), 0) << "the loop ran until the watchdog";
    // Only Timer1's ticks connect the window, and this test makes none by hand, so the serial
    // proves that the timer ran.
    EXPECT_EQ(Text("serialLabel"), QStringLiteral("Serial: a1b2c3")) << "the timer ran while the loop did";
}
