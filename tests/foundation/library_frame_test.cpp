/*
 * Checks the library's frame through its exported functions: the version text, the reset by
 * zelAPIInitialize, the refusal of null pointers and the serialising of calls from several
 * threads. The tests work on one default context, so its state and waiting notifications pass from
 * one test to the next. A test that reads notifications therefore initializes first, and drains
 * the ring where the start's own message would get in the way.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "TRELKMotionControlAPI.h"
#include "base/controller_state.h"
#include "platform/clock.h"
#include "tests/support/default_context.h"
#include "tests/support/notification_reader.h"

using trelk::test::DrainNotifications;
using trelk::test::LastNotification;

TEST(LibraryFrame, VersionIsFiveBytesAndNothingMore) {
    char buffer[8];
    std::memset(buffer, '#', sizeof buffer);
    EXPECT_EQ(zelAPIGetVersion(buffer), RESULT_OK);
    // The explicit length keeps the zero byte in the comparison: four characters and the
    // terminator are written, and the last three bytes keep their '#'.
    EXPECT_EQ(std::string(buffer, sizeof buffer), std::string("1.01\0###", 8));
}

TEST(LibraryFrame, InitializeResetsTheStateAndSaysSo) {
    trelk::ControllerState& state = trelk::State();
    // Fields are first set to values that differ from those expected after the start, so a reset
    // that skips one of them shows. The moving threshold goes from 9 to 4, not to zero.
    state.config.configLoaded = true;
    state.link.digitalOutputMask = 0xFF;
    state.status.movingThreshold[3] = 9;
    state.config.axisConfig[2].CountsPerUnit = 5.0f;
    state.status.image.armed = 1;
    state.link.controllerAddress = "10.1.1.1";
    EXPECT_EQ(zelAPIInitialize(), RESULT_OK);
    EXPECT_EQ(LastNotification(), "TRELK Motion Control API (v1.01) Initialized");
    EXPECT_FALSE(state.config.configLoaded);
    EXPECT_EQ(state.link.digitalOutputMask, 0u);
    EXPECT_EQ(state.status.movingThreshold[3], 4);
    EXPECT_EQ(state.config.axisConfig[2].CountsPerUnit, 0.0f);
    EXPECT_EQ(state.status.image.armed, 0);
    EXPECT_EQ(state.link.controllerAddress, "0.0.0.0");
    EXPECT_EQ(state.link.adapterAddress, "0.0.0.0");
    double frequency = 0.0;
    ASSERT_TRUE(trelk::platform::ReadCounterFrequency(frequency));
    EXPECT_EQ(state.counterFrequency, frequency);
}

TEST(LibraryFrame, NullBuffersAreRefusedInsteadOfWrittenThrough) {
    zelAPIInitialize();
    DrainNotifications();
    EXPECT_EQ(zelAPIGetVersion(nullptr), RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(zelStatusIsOnline(nullptr), RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(zelAPILoadXMLConfig(nullptr), RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(LastNotification(), "ERROR: zelAPILoadXMLConfig Failed. Argument 'path' must not be a null pointer");
}

TEST(LibraryFrame, CallsFromSeveralThreadsRunOneAfterAnother) {
    // Unserialised, concurrent posts and reads would tear texts or lose the ring's place.
    zelAPIInitialize();
    DrainNotifications();
    const std::string texts[] = {"ERROR: Execute Motion Failed. TRELK is currently Offline",
                                 "ERROR: Set DAC Output Failed. TRELK is currently Offline"};
    // The four writers make 8000 posts, far more than the ring holds, so many are overwritten
    // unread. The test can only ask that whatever is read is one of the two texts, whole.
    std::atomic<bool> stop{false};
    std::vector<std::string> seen;
    std::thread reader([&] {
        while (!stop.load()) {
            std::string text = LastNotification();
            if (!text.empty()) seen.push_back(text);
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([t] {
            for (int i = 0; i < 2000; ++i) {
                if (t % 2 == 0) {
                    zelCmdExecuteMove(0, 0, 0, 0, 4, 1);
                } else {
                    zelCmdSetDACOutput(0, 1.0);
                }
            }
        });
    }
    // The writers are joined before the stop, so the reader competes with them to the end. The
    // reader is joined before this thread touches `seen`, which has no lock of its own.
    for (std::thread& writer : writers) writer.join();
    stop.store(true);
    reader.join();
    for (std::string text = LastNotification(); !text.empty(); text = LastNotification()) seen.push_back(text);
    ASSERT_FALSE(seen.empty());
    for (const std::string& text : seen) EXPECT_TRUE(text == texts[0] || text == texts[1]) << text;
}
