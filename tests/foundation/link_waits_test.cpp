// The waits a context ships with, and that a fresh start gives them back.
#include <gtest/gtest.h>

#include <string>

#include "TRELKMotionControlAPI.h"
#include "base/link_waits.h"
#include "tests/support/default_context.h"

using trelk::AcknowledgementWait;
using trelk::LinkWaits;

// What the library has always waited: a change here changes how long a real
// machine is given to answer.
TEST(LinkWaits, DefaultsAreTheWaitsTheLibraryShipsWith) {
    const LinkWaits waits;
    const struct {
        const char* what;
        AcknowledgementWait wait;
        int tries;
        unsigned pause;
    } commands[] = {
        {"arm", waits.arm, 100, 50},          {"motion", waits.motion, 100, 0},
        {"homing", waits.homing, 250, 10},    {"DAC", waits.dac, 100, 0},
        {"axis record", waits.axisRecord, 1000, 0}, {"I/O record", waits.ioRecord, 100, 10},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.wait.tries, c.tries);
        EXPECT_EQ(c.wait.pauseMilliseconds, c.pause);
    }
    EXPECT_EQ(waits.discoveryPolls, 10);
    EXPECT_EQ(waits.discoveryPollMilliseconds, 10u);
    EXPECT_EQ(waits.sessionOpenPauseMilliseconds, 50u);
    EXPECT_EQ(waits.downloadAttempts, 10);
    EXPECT_EQ(waits.downloadRetryPauseMilliseconds, 10u);
    EXPECT_EQ(waits.disposePauseMilliseconds, 1000u);
}

// A test's shortened waits end with its context's state: the next start has the defaults.
TEST(LinkWaits, InitializeGivesTheDefaultsBack) {
    zelAPIInitialize();
    trelk::State().link.waits.motion.tries = 1;
    trelk::State().link.waits.disposePauseMilliseconds = 0;
    zelAPIInitialize();
    EXPECT_EQ(trelk::State().link.waits.motion.tries, LinkWaits{}.motion.tries);
    EXPECT_EQ(trelk::State().link.waits.disposePauseMilliseconds, 1000u);
}
