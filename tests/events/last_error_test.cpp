// The typed last error: one table over the exports and their failures (offline,
// wrong arm state, invalid argument, the controller's refusal with its code, no
// response), each read back with its result, export, code, axis or port and the
// text it posted; a success leaves it; two threads failing at once keep their own.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "link/protocol.h"
#include "tests/events/event_session.h"

using namespace trelk;
using trelk::test::EventSession;

namespace {

// Drives exports into failure against a simulated controller and reads back the record each
// failure leaves for the calling thread. A table row first brings the context to the state it
// needs, connected and then armed, next scripts the controller, makes one call, and compares the
// record member by member. That order keeps the scripted refusal or dropped command away from the
// setup's own commands. Two further tests use the plain fixture: one runs failing threads side by
// side on one context, the other passes a context that is not live.
constexpr int MOVE_ABSOLUTE = 4;

// One row of the table. A row with armed set needs online too, because the setup arms through
// zelxCmdArm, which fails with RESULT_OFFLINE while there is no connection.
struct ErrorCase {
    const char* name;
    bool online;
    bool armed;
    std::function<void(sim::Simulator&)> script;
    std::function<std::int32_t(TRELKContext*)> call;
    std::int32_t result;
    const char* operation;
    // Tells a missing controller code from a code of zero; rows without one expect code to be 0.
    bool hasCode;
    std::uint32_t code;
    // The number exactly as the caller passed it, even when it is out of range (9 in InvalidAxis),
    // or -1 when the call concerns no axis. The port below follows the same rule.
    std::int32_t axis;
    std::int32_t port;
    const char* text;  // nullptr: the newest notification the call posted, whatever its words
};

// Stands in for rows whose failure needs no help from the controller. The test calls script
// unconditionally, and calling an empty std::function would throw.
void Nothing(sim::Simulator&) {}

// Each row breaks one condition and meets the others, so the result can have only one cause.
// InvalidAxis, for example, runs armed: disarmed, the same call could be turned down for its arm
// state before the axis counted.
const ErrorCase ERROR_CASES[] = {
    {"Offline", false, false, Nothing, [](TRELKContext* c) { return zelxCmdArm(c, 7); }, RESULT_OFFLINE,
     "zelxCmdArm", false, 0, -1, -1, "ERROR: TRELK Arm Command Failed. TRELK is currently Offline"},
    {"WrongArmState", true, false, Nothing,
     [](TRELKContext* c) { return zelxCmdExecuteMove(c, 1, 1.0, 600.0, 100.0, MOVE_ABSOLUTE, 1); },
     RESULT_WRONG_ARM_STATE, "zelxCmdExecuteMove", false, 0, 1, -1,
     "ERROR: Execute Motion Failed. TRELK is currently Disarmed"},
    {"InvalidAxis", true, true, Nothing,
     [](TRELKContext* c) { return zelxCmdExecuteMove(c, 9, 1.0, 600.0, 100.0, MOVE_ABSOLUTE, 1); },
     RESULT_INVALID_ARGUMENT, "zelxCmdExecuteMove", false, 0, 9, -1,
     "ERROR: Execute Motion Failed. Axis number must be from 0 - 7"},
    {"InvalidPort", true, false, Nothing, [](TRELKContext* c) { return zelxCmdSetDigitalOutput(c, 3, 0, 1); },
     RESULT_INVALID_ARGUMENT, "zelxCmdSetDigitalOutput", false, 0, -1, 3, ""},
    {"NullPointer", true, false, Nothing, [](TRELKContext* c) { return zelxStatusIsArmed(c, nullptr); },
     RESULT_INVALID_ARGUMENT, "zelxStatusIsArmed", false, 0, -1, -1,
     "ERROR: zelStatusIsArmed Failed. Argument 'value' must not be a null pointer"},
    {"MoveRefused", true, true, [](sim::Simulator& s) { s.RefuseNth(CODE_MOVE, 1, 102); },
     [](TRELKContext* c) { return zelxCmdExecuteMove(c, 0, 1.0, 600.0, 100.0, MOVE_ABSOLUTE, 1); },
     RESULT_CONTROLLER_ERROR, "zelxCmdExecuteMove", true, 102, 0, -1, "ERROR: Execute Motion Failed. ErrorCode: (102)"},
    // The cancel's text shows the code in hexadecimal; the record holds the number.
    {"CancelRefused", true, true, [](sim::Simulator& s) { s.RefuseNth(CODE_CANCEL, 1, 0x1A2); },
     [](TRELKContext* c) { return zelxCmdCancelMove(c, 2, 0); }, RESULT_CONTROLLER_ERROR, "zelxCmdCancelMove", true,
     0x1A2, 2, -1, "ERROR: Cancel Motion Failed. ErrorCode: (1A2)"},
    {"ArmRefused", true, false, [](sim::Simulator& s) { s.RefuseNth(CODE_ARM, 1, 109); },
     [](TRELKContext* c) { return zelxCmdArm(c, 7); }, RESULT_CONTROLLER_ERROR, "zelxCmdArm", true, 109, -1, -1,
     "ERROR: Arm Command Failed. ErrorCode: (109)"},
    {"NoResponse", true, true, [](sim::Simulator& s) { s.DropNth(CODE_MOVE, 0); },
     [](TRELKContext* c) { return zelxCmdExecuteMove(c, 4, 1.0, 600.0, 100.0, MOVE_ABSOLUTE, 1); },
     RESULT_NO_RESPONSE, "zelxCmdExecuteMove", false, 0, 4, -1, nullptr},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ErrorCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

// EventSession is already a test fixture, so only the parameter interface is added; TestWithParam
// would bring in a second testing::Test base.
class LastErrors : public EventSession, public testing::WithParamInterface<ErrorCase> {};

}  // namespace

TEST_P(LastErrors, NamesTheResultTheExportTheCodeAndTheText) {
    const ErrorCase& c = GetParam();
    if (c.online) {
        ASSERT_EQ(zelxAPIStartExchange(context, 2000, 0), RESULT_OK);
        Connect();
        // Holds the row back until a status reply has been committed, so the call is judged on
        // received status and not on initial values.
        ASSERT_TRUE(WaitForStatus([&] { return Statistics().repliesCommitted > 0; }));
    }
    if (c.armed) {
        ASSERT_EQ(zelxCmdArm(context, 7), RESULT_OK) << Joined();
        // The arm command's success and the armed status arrive separately. Without this wait a
        // move could still be refused as disarmed.
        ASSERT_TRUE(WaitForStatus([&] { return Armed(); }));
    }
    // Throws away what the setup posted, so that the newest notification read below belongs to the
    // call under test.
    Drain();
    c.script(Controller());
    ASSERT_EQ(c.call(context), c.result) << Joined();
    const TRELKError error = LastError();
    EXPECT_EQ(error.size, sizeof(TRELKError));
    EXPECT_EQ(error.result, c.result);
    EXPECT_STREQ(error.operation, c.operation);
    EXPECT_EQ(error.hasControllerCode, c.hasCode ? 1 : 0);
    EXPECT_EQ(error.controllerCode, c.code);
    EXPECT_EQ(error.axis, c.axis);
    EXPECT_EQ(error.port, c.port);
    // Taken after the record was copied. A row without a fixed text compares the record with the
    // last of these, which ties the two together whatever the wording.
    const std::vector<std::string> posted = Drain();
    if (c.text != nullptr) {
        EXPECT_STREQ(error.text, c.text);
    } else {
        ASSERT_FALSE(posted.empty());
        EXPECT_EQ(error.text, posted.back());
    }
    // The setup calls succeeded and add nothing, so one failing export counts exactly once.
    EXPECT_EQ(error.failures, 1u);

    // A success leaves the record as it was.
    std::uint8_t online = 0;
    // This query succeeds even in the Offline row, so the same check serves the whole table.
    ASSERT_EQ(zelxStatusIsOnline(context, &online), RESULT_OK);
    const TRELKError after = LastError();
    EXPECT_EQ(after.result, c.result);
    EXPECT_STREQ(after.operation, c.operation);
    EXPECT_STREQ(after.text, error.text);
}

// The row names become test names, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Exports, LastErrors, testing::ValuesIn(ERROR_CASES),
                         [](const testing::TestParamInfo<ErrorCase>& info) { return info.param.name; });

// The context is never connected. Axis 11 is also out of range, yet the result is RESULT_OFFLINE:
// the connection is checked before the arguments, and the axis is recorded all the same.
TEST_F(EventSession, TwoThreadsFailingAtOnceKeepTheirOwnErrors) {
    // Two threads each fail in a loop with a different call; each then reads its own last error.
    std::atomic<int> ready{0};
    TRELKError first{}, second{};
    auto failing = [&](const std::function<std::int32_t()>& call, TRELKError& mine) {
        // A starting gate: each thread adds one and spins until both have arrived, so the loops
        // overlap. Without it one thread could finish before the other began.
        ready.fetch_add(1);
        while (ready.load() < 2) std::this_thread::yield();
        for (int i = 0; i < 200; ++i) call();
        // The size has to be set before the read, since it tells the library how much of the
        // struct it may fill.
        mine.size = sizeof mine;
        // Must run on the failing thread; after the join, the main thread would get its own record
        // instead.
        zelxAPIGetLastError(context, &mine);
    };
    std::thread one(failing, [&] { return zelxCmdExecuteMove(context, 11, 1.0, 1.0, 1.0, MOVE_ABSOLUTE, 1); },
                    std::ref(first));
    std::thread two(failing, [&] { return zelxCmdSetDigitalOutput(context, 12, 9, 1); }, std::ref(second));
    one.join();
    two.join();
    EXPECT_STREQ(first.operation, "zelxCmdExecuteMove");
    EXPECT_EQ(first.result, RESULT_OFFLINE);
    EXPECT_EQ(first.axis, 11);
    EXPECT_STREQ(first.text, "ERROR: Execute Motion Failed. TRELK is currently Offline");
    // 200 rounds give 200 failures. A counter shared by both threads would have run past that, up
    // to 400.
    EXPECT_EQ(first.failures, 200u);
    EXPECT_STREQ(second.operation, "zelxCmdSetDigitalOutput");
    EXPECT_EQ(second.result, RESULT_OFFLINE);
    EXPECT_EQ(second.port, 12);
    EXPECT_STREQ(second.text, "");
    EXPECT_EQ(second.failures, 200u);
    // This thread failed nothing on the context.
    EXPECT_EQ(LastError().result, RESULT_OK);
}

TEST_F(EventSession, ACallOnAContextThatIsNotLiveIsRecordedOnTheDefaultContext) {
    TRELKContext* fallback = nullptr;
    ASSERT_EQ(zelxAPIDefaultContext(&fallback), RESULT_OK);
    // A made-up address. Reading through it could crash, so the call has to be refused on the
    // pointer's value alone.
    auto* const dead = reinterpret_cast<TRELKContext*>(static_cast<std::uintptr_t>(0x7777770));
    EXPECT_EQ(zelxCmdArm(dead, 7), RESULT_INVALID_ARGUMENT);
    TRELKError error{};
    error.size = sizeof error;
    ASSERT_EQ(zelxAPIGetLastError(fallback, &error), RESULT_OK);
    EXPECT_EQ(error.result, RESULT_INVALID_ARGUMENT);
    EXPECT_STREQ(error.operation, "zelxCmdArm");
    EXPECT_STREQ(error.text, "ERROR: zelxCmdArm Failed. Argument 'context' is not a live context");
    // The default context cannot be destroyed, and says so.
    EXPECT_EQ(zelxAPIContextDestroy(fallback), RESULT_INVALID_ARGUMENT);
    // The second failure replaces the first in the same record.
    ASSERT_EQ(zelxAPIGetLastError(fallback, &error), RESULT_OK);
    EXPECT_STREQ(error.text, "ERROR: zelxAPIContextDestroy Failed. The default context cannot be destroyed");
    // A struct of an older, smaller version gets its whole members only.
    TRELKError small{};
    // Twelve bytes have room for result but not for the whole of operation, which therefore keeps
    // the zero it was initialised with instead of receiving a cut-off name.
    small.size = 12;
    ASSERT_EQ(zelxAPIGetLastError(fallback, &small), RESULT_OK);
    EXPECT_EQ(small.size, 12u);
    EXPECT_EQ(small.result, RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(small.operation[0], '\0');
    // Below the smallest size accepted: the read itself is refused, not answered in part.
    small.size = 4;
    EXPECT_EQ(zelxAPIGetLastError(fallback, &small), RESULT_INVALID_ARGUMENT);
}
