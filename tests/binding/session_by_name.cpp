// A caller that binds the library as a desktop program does: by the library's
// file name and each export's name at run time, without linking it. It binds every
// export of the export table (api/export_table.h: the context twins too), then runs one
// session against a controller found by discovery: connect, download, arm, move,
// status, disarm, dispose.
//   trelk_session_by_name LIBRARY_FILE CONFIG.xml
// Prints each step; exits 0 when every step gave what it should.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "TRELKMotionControlAPI.h"
#include "api/export_table.h"
#include "platform/shared_library.h"

namespace {

using Clock = std::chrono::steady_clock;
using trelk::platform::FindFunction;
using trelk::platform::LibraryHandle;

// Every export of the table: the default context's, the context functions, the twins.
#define TRELK_BY_NAME(name, twin, ...) #name,
#define TRELK_BY_NAME_TWIN(name, twin, ...) #twin,
#define TRELK_BY_NAME_CONTEXT_FUNCTION(name, parameters) #name,
constexpr const char* EXPORTS[] = {TRELK_EXPORTS(TRELK_BY_NAME) TRELK_CONTEXT_FUNCTIONS(TRELK_BY_NAME_CONTEXT_FUNCTION)
                                       TRELK_EXPORTS(TRELK_BY_NAME_TWIN)};

constexpr int MOVE_ABSOLUTE = 4;
constexpr double TARGET = 5.0;  // [units] of axis X
// Sent with the move and looked for in the status afterwards, which ties the finished motion to
// this command.
constexpr std::int32_t SEQUENCE_ID = 7;

// Bound and ExchangeUntil read this handle, so main has to load the library before it uses either.
LibraryHandle library = trelk::platform::NO_LIBRARY;
int failures = 0;

// The export of that name with the type the header gives it (calling convention included).
template <class Function>
Function* Bound(const char* name) {
    // The cast checks nothing at run time: the name and the decltype at each call have to agree.
    // decltype only reads the header's declaration and does not call the function, so no link-time
    // reference to the library arises.
    return reinterpret_cast<Function*>(FindFunction(library, name));
}

// Counts a failure and returns, so one run can report several failed steps. A step that the rest
// depends on needs its own return in main.
void Check(bool ok, const std::string& step) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", step.c_str());
    // Flushed at once, so the steps already passed can be read even if a later call hangs or
    // crashes.
    std::fflush(stdout);
    failures += ok ? 0 : 1;
}

// Exchanges the status every 10 ms until done() holds or the time is up.
bool ExchangeUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    const auto exchange = Bound<decltype(zelCmdDataExchange)>("zelCmdDataExchange");
    const auto deadline = Clock::now() + limit;
    while (Clock::now() < deadline) {
        // The result is not looked at: after a failed exchange done() simply judges the status as
        // it stands, and the loop tries again until the deadline. Testing after the exchange lets
        // done() see the newest status.
        exchange();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

}  // namespace

// Returns 2 for a wrong argument count, 1 when a step failed and 0 otherwise. A failed load, bind
// or connect ends the run early, because the steps after it cannot work without it.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: trelk_session_by_name LIBRARY_FILE CONFIG.xml\n");
        return 2;
    }
    library = trelk::platform::LoadSharedLibrary(argv[1]);
    Check(library != trelk::platform::NO_LIBRARY, std::string("load ") + argv[1]);
    if (library == trelk::platform::NO_LIBRARY) return 1;
    int found = 0;
    // Goes through the whole list before giving up, so each missing export is named in the output.
    for (const char* name : EXPORTS) {
        if (FindFunction(library, name)) {
            ++found;
        } else {
            Check(false, std::string("bind ") + name);
        }
    }
    constexpr int EXPORT_COUNT = static_cast<int>(std::size(EXPORTS));
    Check(found == EXPORT_COUNT, "bind the " + std::to_string(EXPORT_COUNT) + " exports by their plain names (" +
                                     std::to_string(found) + " found)");
    if (found != EXPORT_COUNT) return 1;

    const auto isOnline = Bound<decltype(zelStatusIsOnline)>("zelStatusIsOnline");
    const auto isArmed = Bound<decltype(zelStatusIsArmed)>("zelStatusIsArmed");
    // value starts at 0, so a query that writes nothing counts as offline.
    auto online = [&] {
        std::uint8_t value = 0;
        isOnline(&value);
        return value == 1;
    };
    auto armed = [&] {
        std::uint8_t value = 0;
        isArmed(&value);
        return value == 1;
    };

    char version[8] = {};
    Bound<decltype(zelAPIGetVersion)>("zelAPIGetVersion")(version);
    Check(std::string(version) == "1.01", std::string("version ") + version);
    Bound<decltype(zelAPIOpenConsole)>("zelAPIOpenConsole")();
    Bound<decltype(zelAPIInitialize)>("zelAPIInitialize")();
    Check(Bound<decltype(zelAPILoadXMLConfig)>("zelAPILoadXMLConfig")(argv[2]) == RESULT_OK, "load configuration");

    const auto connect = Bound<decltype(zelAPIConnect)>("zelAPIConnect");
    std::int32_t connected = RESULT_OFFLINE;
    // Starts from RESULT_OFFLINE so that at least one attempt is made while time remains. The
    // deadline is tested only between attempts, so a slow last attempt can run past the ten
    // seconds.
    for (const auto deadline = Clock::now() + std::chrono::seconds(10);
         connected != RESULT_OK && Clock::now() < deadline;) {
        connected = connect("", 10, 2000);
    }
    Check(connected == RESULT_OK && online(), "connect (discovery, session, download)");
    if (connected != RESULT_OK) return 1;
    Check(ExchangeUntil([] { return true; }), "status exchange");
    Check(Bound<decltype(zelAPIDownloadConfig)>("zelAPIDownloadConfig")() == RESULT_OK, "download configuration");

    Check(Bound<decltype(zelCmdArm)>("zelCmdArm")(0) == RESULT_OK, "arm");
    // The acknowledged command is not enough: a move is judged against the armed flag in the
    // committed status, so exchanges have to bring that flag in before the move is sent.
    Check(ExchangeUntil(armed), "status shows armed");

    const auto motionDone = Bound<decltype(zelStatusIsMotionDone)>("zelStatusIsMotionDone");
    const auto position = Bound<decltype(zelStatusGetAxisPosition)>("zelStatusGetAxisPosition");
    Check(Bound<decltype(zelCmdExecuteMove)>("zelCmdExecuteMove")(0, TARGET, 600.0, 100.0, MOVE_ABSOLUTE,
                                                                    SEQUENCE_ID) == RESULT_OK,
          "move X to 5");
    // Both conditions are read after the same exchange. done and x start at 0 in each round, so a
    // query that fails counts as not there yet. The position is a whole number of counts divided
    // by the scale, hence the tolerance of 0.01.
    Check(ExchangeUntil([&] {
              std::uint8_t done = 0;
              double x = 0.0;
              motionDone(0, SEQUENCE_ID, &done);
              position(0, &x);
              return done == 1 && std::fabs(x - TARGET) < 0.01;
          }),
          "status shows the move done at 5");

    // Each query runs before its result is shown.
    char serial[16] = {};
    const bool serialRead = Bound<decltype(zelStatusGetSerial)>("zelStatusGetSerial")(serial) == RESULT_OK;
    Check(serialRead && std::string(serial) == "a1b2c3", std::string("status serial ") + serial);
    double x = 0.0;
    std::int32_t sequence = 0;
    std::int32_t counts = 0;
    // The chain stops at the first query that fails and leaves the later values at 0. The encoder
    // count is only printed, since nothing here says what it ought to be.
    const bool statusRead =
        position(0, &x) == RESULT_OK &&
        Bound<decltype(zelStatusGetMotionSequenceID)>("zelStatusGetMotionSequenceID")(0, &sequence) == RESULT_OK &&
        Bound<decltype(zelStatusGetEncoderCounts)>("zelStatusGetEncoderCounts")(0, &counts) == RESULT_OK;
    Check(statusRead && std::fabs(x - TARGET) < 0.01 && sequence == SEQUENCE_ID,
          "status X at " + std::to_string(x) + ", sequence " + std::to_string(sequence) + ", encoder " +
              std::to_string(counts));

    Check(Bound<decltype(zelCmdDisarm)>("zelCmdDisarm")() == RESULT_OK, "disarm");
    // As with arming, the change is awaited in the status and not taken from the command's answer.
    Check(ExchangeUntil([&] { return !armed(); }), "status shows disarmed");
    // The order inside the condition matters: online() is asked only after dispose has succeeded,
    // and the library must still be loaded for that call.
    Check(Bound<decltype(zelAPIDispose)>("zelAPIDispose")() == RESULT_OK && !online(), "dispose");

    // Comes last, because the function pointers held above, such as isOnline and position, point
    // into the library and must not be called after this.
    trelk::platform::UnloadSharedLibrary(library);
    std::printf("%s\n", failures == 0 ? "session complete" : "session FAILED");
    return failures == 0 ? 0 : 1;
}
