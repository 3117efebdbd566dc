// Contexts without a controller: a null, unknown or destroyed context is refused by
// every twin without a crash; contexts keep their notifications apart from each
// other and from the default context; on the one console a context's lines carry
// its label and the default context's do not.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "TRELKMotionControlAPI.h"
#include "tests/support/notification_reader.h"

using trelk::test::DrainNotifications;

namespace {

// Every twin with arguments that would be valid on a live context.
struct TwinCall {
    // Must be spelled exactly like the function, because the expected refusal text is built from
    // it.
    const char* name;
    std::function<std::int32_t(TRELKContext*)> call;
};

// Builds the table by hand, so a new twin is covered only once it has an entry here. The output
// variables are static: lambdas without captures can use them, and they outlive this function. All
// entries share them, so the calls are meant for one thread. Context creation is not listed
// because it takes no existing context; it has a test of its own.
std::vector<TwinCall> EveryTwin() {
    static char text[1024];
    static std::int32_t number = 0;
    static std::uint8_t flag = 0;
    static double value = 0.0;
    static TRELKLinkStatistics statistics{};
    // Filled in before the table is used, so that the statistics call has a valid argument and can
    // be refused only for its context.
    statistics.size = sizeof statistics;
    return {
        {"zelxAPIInitialize", [](TRELKContext* c) { return zelxAPIInitialize(c); }},
        {"zelxAPIDispose", [](TRELKContext* c) { return zelxAPIDispose(c); }},
        {"zelxAPIGetVersion", [](TRELKContext* c) { return zelxAPIGetVersion(c, text); }},
        {"zelxAPIOpenConsole", [](TRELKContext* c) { return zelxAPIOpenConsole(c); }},
        {"zelxAPIGetConsoleQuitEvent", [](TRELKContext* c) { return zelxAPIGetConsoleQuitEvent(c, &number); }},
        {"zelxAPIGetLastNotification", [](TRELKContext* c) { return zelxAPIGetLastNotification(c, text, &number); }},
        {"zelxAPILoadXMLConfig", [](TRELKContext* c) { return zelxAPILoadXMLConfig(c, "trelkConfig.xml"); }},
        {"zelxAPIDownloadConfig", [](TRELKContext* c) { return zelxAPIDownloadConfig(c); }},
        {"zelxAPIConnect", [](TRELKContext* c) { return zelxAPIConnect(c, "", 10, 2000); }},
        {"zelxAPIDisconnect", [](TRELKContext* c) { return zelxAPIDisconnect(c); }},
        {"zelxCmdArm", [](TRELKContext* c) { return zelxCmdArm(c, 7); }},
        {"zelxCmdDisarm", [](TRELKContext* c) { return zelxCmdDisarm(c); }},
        {"zelxCmdDataExchange", [](TRELKContext* c) { return zelxCmdDataExchange(c); }},
        {"zelxCmdExecuteMove", [](TRELKContext* c) { return zelxCmdExecuteMove(c, 0, 1.0, 60.0, 10.0, 4, 1); }},
        {"zelxCmdCancelMove", [](TRELKContext* c) { return zelxCmdCancelMove(c, 0, 0); }},
        {"zelxCmdExecuteHoming", [](TRELKContext* c) { return zelxCmdExecuteHoming(c, 0, 0.0, 60.0, 10.0, 0); }},
        {"zelxCmdSetDACOutput", [](TRELKContext* c) { return zelxCmdSetDACOutput(c, 0, 1.0); }},
        {"zelxCmdSetDigitalOutput", [](TRELKContext* c) { return zelxCmdSetDigitalOutput(c, 11, 0, 1); }},
        {"zelxCmdClearAxisPosition", [](TRELKContext* c) { return zelxCmdClearAxisPosition(c, 0); }},
        {"zelxCmdClearEncoderCounts", [](TRELKContext* c) { return zelxCmdClearEncoderCounts(c, 0); }},
        {"zelxStatusIsOnline", [](TRELKContext* c) { return zelxStatusIsOnline(c, &flag); }},
        {"zelxStatusIsArmed", [](TRELKContext* c) { return zelxStatusIsArmed(c, &flag); }},
        {"zelxStatusGetSerial", [](TRELKContext* c) { return zelxStatusGetSerial(c, text); }},
        {"zelxStatusGetFollowError", [](TRELKContext* c) { return zelxStatusGetFollowError(c, 0, &value); }},
        {"zelxStatusGetFollowErrorBits", [](TRELKContext* c) { return zelxStatusGetFollowErrorBits(c, &number); }},
        {"zelxStatusIsHomeFound", [](TRELKContext* c) { return zelxStatusIsHomeFound(c, 0, &flag); }},
        {"zelxStatusIsMoving", [](TRELKContext* c) { return zelxStatusIsMoving(c, 0, &flag); }},
        {"zelxStatusGetAxisPosition", [](TRELKContext* c) { return zelxStatusGetAxisPosition(c, 0, &value); }},
        {"zelxStatusIsMotionDone", [](TRELKContext* c) { return zelxStatusIsMotionDone(c, 0, 1, &flag); }},
        {"zelxStatusGetMotionSequenceID", [](TRELKContext* c) { return zelxStatusGetMotionSequenceID(c, 0, &number); }},
        {"zelxStatusGetEncoderCounts", [](TRELKContext* c) { return zelxStatusGetEncoderCounts(c, 0, &number); }},
        {"zelxStatusGetDigitalInput", [](TRELKContext* c) { return zelxStatusGetDigitalInput(c, 11, 0, &flag); }},
        {"zelxStatusGetDigitalOutput", [](TRELKContext* c) { return zelxStatusGetDigitalOutput(c, 11, 0, &flag); }},
        {"zelxStatusGetLinkStatistics", [](TRELKContext* c) { return zelxStatusGetLinkStatistics(c, &statistics); }},
        {"zelxAPIContextDestroy", [](TRELKContext* c) { return zelxAPIContextDestroy(c); }},
    };
}

// Non-fatal checks, since the function has to return a value. The caller owns the context and must
// pass it to zelxAPIContextDestroy.
TRELKContext* Created() {
    TRELKContext* context = nullptr;
    EXPECT_EQ(zelxAPIContextCreate(&context), RESULT_OK);
    EXPECT_NE(context, nullptr);
    return context;
}

// Empties one context's notifications, reading until a length of 0 says that none is left. It is
// the counterpart of DrainNotifications, which reads the default context.
std::vector<std::string> DrainContext(TRELKContext* context) {
    std::vector<std::string> texts;
    char buffer[1024];
    // The limit of ten texts ends the loop even if a length of 0 never comes, so a fault shows as
    // a failed comparison and not as a hang.
    for (std::int32_t length = 1; texts.size() < 10;) {
        EXPECT_EQ(zelxAPIGetLastNotification(context, buffer, &length), RESULT_OK);
        if (length == 0) break;
        // Each text read goes to the front, so the one read last comes first in the result.
        texts.insert(texts.begin(), std::string(buffer, static_cast<std::size_t>(length)));
    }
    return texts;
}

}  // namespace

TEST(ContextHandles, NullUnknownAndDestroyedContextsAreRefusedByEveryTwin) {
    TRELKContext* destroyed = Created();
    ASSERT_EQ(zelxAPIContextDestroy(destroyed), RESULT_OK);
    // A live context made after the destroy must not be mistaken for the destroyed one.
    TRELKContext* live = Created();
    // Never dereferenced: the registry does not know it.
    TRELKContext* unknown = reinterpret_cast<TRELKContext*>(static_cast<std::uintptr_t>(0x5EED0));
    // Each kind of bad handle meets each twin, and the trace names both, so a failure tells which
    // pair went wrong.
    const struct {
        const char* what;
        TRELKContext* context;
    } handles[] = {{"null", nullptr}, {"unknown", unknown}, {"destroyed", destroyed}};
    for (const auto& handle : handles) {
        for (const TwinCall& twin : EveryTwin()) {
            SCOPED_TRACE(std::string(handle.what) + " context, " + twin.name);
            // Emptied before each call, so the comparison below sees the texts of this one call.
            // The refusal is looked for in the default context, as a refused handle has no
            // notifications of its own.
            DrainNotifications();
            EXPECT_EQ(twin.call(handle.context), RESULT_INVALID_ARGUMENT);
            EXPECT_EQ(DrainNotifications(),
                      std::vector<std::string>{std::string("ERROR: ") + twin.name +
                                               " Failed. Argument 'context' is not a live context"});
        }
    }
    // Starts at 1 so that the 0 expected below must have been written by the call. The query also
    // shows that the context survived the loop: had the destroy entry taken the old handle for
    // this one, the call would be refused.
    std::uint8_t online = 1;
    EXPECT_EQ(zelxStatusIsOnline(live, &online), RESULT_OK);
    EXPECT_EQ(online, 0);
    EXPECT_EQ(zelxAPIContextDestroy(live), RESULT_OK);
    // The same pointer a second time: it is already unknown, so the call is refused and nothing is
    // freed twice.
    EXPECT_EQ(zelxAPIContextDestroy(live), RESULT_INVALID_ARGUMENT);
}

TEST(ContextHandles, CreateNeedsWhereToPutTheContext) {
    DrainNotifications();
    // There is no context yet that could hold the failure, so its text is read from the default
    // one.
    EXPECT_EQ(zelxAPIContextCreate(nullptr), RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(DrainNotifications(), std::vector<std::string>{
                                        "ERROR: zelxAPIContextCreate Failed. Argument 'context' must not be a null pointer"});
}

TEST(ContextHandles, EachContextKeepsItsOwnNotificationsAndState) {
    // The default context is initialised and then emptied, so that its own banner cannot be
    // mistaken for a text leaked from one of the two contexts later.
    zelAPIInitialize();
    DrainNotifications();
    TRELKContext* first = Created();
    TRELKContext* second = Created();
    // A new context is as after zelAPIInitialize: its own banner, nothing loaded, offline.
    EXPECT_EQ(DrainContext(first), std::vector<std::string>{"TRELK Motion Control API (v1.01) Initialized"});
    EXPECT_EQ(DrainContext(second), std::vector<std::string>{"TRELK Motion Control API (v1.01) Initialized"});
    // The two contexts are made to fail in different ways, one for its missing configuration and
    // one for being offline. A text in the wrong place would then show by its wording and not only
    // by the count.
    EXPECT_EQ(zelxAPIDownloadConfig(first), RESULT_CONFIG_ERROR);
    EXPECT_EQ(zelxCmdArm(second, 7), RESULT_OFFLINE);
    EXPECT_EQ(DrainContext(first), std::vector<std::string>{"ERROR: Download Config Failed. XML Config is not loaded."});
    EXPECT_EQ(DrainContext(second),
              std::vector<std::string>{"ERROR: TRELK Arm Command Failed. TRELK is currently Offline"});
    EXPECT_TRUE(DrainNotifications().empty()) << "a context posted into the default context's ring";
    // Every context has its own ten: eleven posts in one leave the other's untouched.
    for (int i = 0; i < 11; ++i) zelxCmdDisarm(first);
    // Each disarm while offline posts one text, so eleven calls leave ten to read.
    EXPECT_EQ(DrainContext(first).size(), 10u);
    EXPECT_TRUE(DrainContext(second).empty());
    // A null pointer argument is the context's own failure, posted to it.
    EXPECT_EQ(zelxStatusIsArmed(second, nullptr), RESULT_INVALID_ARGUMENT);
    // The text names the plain function zelStatusIsArmed although the twin was called. Only a
    // refused context is reported under the twin's name.
    EXPECT_EQ(DrainContext(second), std::vector<std::string>{
                                        "ERROR: zelStatusIsArmed Failed. Argument 'value' must not be a null pointer"});
    // Zeroed and larger than the five bytes that 1.01 needs with its terminator.
    char version[8] = {};
    EXPECT_EQ(zelxAPIGetVersion(second, version), RESULT_OK);
    EXPECT_EQ(std::string(version), "1.01");
    EXPECT_EQ(zelxAPIContextDestroy(first), RESULT_OK);
    EXPECT_EQ(zelxAPIContextDestroy(second), RESULT_OK);
}

TEST(ContextHandles, ConsoleLinesOfAContextCarryItsLabelAndTheDefaultsDoNot) {
    // Flushed before the switch, or text buffered earlier would end up in the captured file and
    // break the match.
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    std::FILE* file = std::tmpfile();
    // The redirection is made on the descriptor, so it catches writes to standard output however
    // they are made. The saved duplicate is what restores it later.
    dup2(fileno(file), STDOUT_FILENO);
    TRELKContext* context = Created();  // opened before the console: its banner is not printed
    ASSERT_EQ(zelxAPIOpenConsole(context), RESULT_OK);
    // The two start values differ, so the later comparison cannot succeed just because neither
    // call wrote its result.
    std::int32_t viaContext = -2;
    std::int32_t viaDefault = -3;
    zelxAPIGetConsoleQuitEvent(context, &viaContext);
    zelAPIGetConsoleQuitEvent(&viaDefault);
    // The order of calls fixes the order of lines: a disarm on the context, one on the default,
    // the destroy with its own two lines, then the default once more. The last one shows that
    // printing goes on after the context is gone.
    zelxCmdDisarm(context);
    zelCmdDisarm();
    zelxAPIContextDestroy(context);  // leaves the console open for the rest of the process
    zelCmdDisarm();
    // Must come before the descriptor is restored, or lines still buffered would go to the real
    // output and be missing from the file.
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    // The duplicated descriptor shares its file position with this stream, so after the writes the
    // position stands at the end and reading has to start over.
    std::rewind(file);
    std::string text;
    char chunk[256];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, got);
    EXPECT_EQ(viaContext, viaDefault) << "one console, one quit event per process";
    EXPECT_NE(viaContext, -1);
    // The whole text must match, so a sixth line or a missing label fails as well. The label's
    // number is left open because it is not fixed by this test.
    const std::regex expected(R"(\[\d\d:\d\d:\d\d\] \[ctx \d+\] ERROR: TRELK Arm Command Failed\. TRELK is currently Offline\n)"
                              R"(\[\d\d:\d\d:\d\d\] ERROR: TRELK Arm Command Failed\. TRELK is currently Offline\n)"
                              // The destroy's dispose: its disarm, offline, and the session's end.
                              R"(\[\d\d:\d\d:\d\d\] \[ctx \d+\] ERROR: TRELK Arm Command Failed\. TRELK is currently Offline\n)"
                              R"(\[\d\d:\d\d:\d\d\] \[ctx \d+\] TRELK is offline\n)"
                              R"(\[\d\d:\d\d:\d\d\] ERROR: TRELK Arm Command Failed\. TRELK is currently Offline\n)");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST(ContextHandles, CallsRacingTheDestroyEndRefusedNeverOnFreedMemory) {
    // Calls on two threads while a third destroys the context: each call either runs
    // on the live context or is refused; the sanitizer builds see any use after the free.
    for (int round = 0; round < 20; ++round) {
        TRELKContext* context = Created();
        // Set only after the destroy has returned, so a caller that sees true knows that the
        // context is gone for certain.
        std::atomic<bool> destroyed{false};
        std::atomic<int> refusedAfterDestroy{0};
        auto caller = [&](bool exchangePath) {
            for (int i = 0; i < 200; ++i) {
                // Read before the call, not after. A call may succeed just before the destroy; if
                // the flag were read afterwards, it could already be true and that valid success
                // would count as an error.
                const bool after = destroyed.load();
                std::uint8_t online = 0;
                // One thread repeats a status query and the other a disconnect, so two different
                // kinds of call meet the destroy. A disconnect on an offline context succeeds, so
                // RESULT_OK is expected from both while the context lives.
                const std::int32_t result =
                    exchangePath ? zelxStatusIsOnline(context, &online) : zelxAPIDisconnect(context);
                if (after) {
                    EXPECT_EQ(result, RESULT_INVALID_ARGUMENT);
                    refusedAfterDestroy.fetch_add(1);
                } else {
                    // Until the flag is seen the destroy may be anywhere between not begun and
                    // done, so both outcomes are right; any other result is not.
                    EXPECT_TRUE(result == RESULT_OK || result == RESULT_INVALID_ARGUMENT) << result;
                }
            }
        };
        // The lambda refers to variables of this round, so both threads must be joined before the
        // round ends.
        std::thread exchange(caller, true);
        std::thread command(caller, false);
        // Runs on the test's own thread without waiting for the callers, so the overlap varies
        // from round to round; the twenty rounds give it more chances to fall inside a call.
        EXPECT_EQ(zelxAPIContextDestroy(context), RESULT_OK);
        destroyed.store(true);
        exchange.join();
        command.join();
        EXPECT_EQ(zelxStatusIsOnline(context, nullptr), RESULT_INVALID_ARGUMENT);
    }
    // Refused calls have posted their texts to the default context; they are cleared so that none
    // is left behind.
    DrainNotifications();
}
