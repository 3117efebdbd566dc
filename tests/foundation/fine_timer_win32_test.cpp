// The 1 ms system timer the library asks for while it sleeps and waits: held from
// the first sleep, given back by the library's dispose, asked for again after.
#include <gtest/gtest.h>

#include "TRELKMotionControlAPI.h"
#include "platform/clock.h"
#include "platform/win32/startup.h"

namespace {

using trelk::platform::win32::FineTimerHeld;

TEST(FineTimer, HeldFromTheFirstSleepUntilTheLibrarysDispose) {
    ASSERT_EQ(zelAPIInitialize(), RESULT_OK);
    trelk::platform::SleepMilliseconds(1);
    EXPECT_TRUE(FineTimerHeld());
    // A context's dispose leaves the timer to the library.
    TRELKContext* context = nullptr;
    ASSERT_EQ(zelxAPIContextCreate(&context), RESULT_OK);
    ASSERT_EQ(zelxAPIContextDestroy(context), RESULT_OK);
    EXPECT_TRUE(FineTimerHeld());

    ASSERT_EQ(zelAPIDispose(), RESULT_OK);
    EXPECT_FALSE(FineTimerHeld()) << "zelAPIDispose kept the 1 ms system timer";

    trelk::platform::SleepMilliseconds(1);
    EXPECT_TRUE(FineTimerHeld()) << "a sleep after the dispose did not ask for the timer again";
    trelk::platform::ReleaseFineTimer();
    trelk::platform::ReleaseFineTimer();  // a second release has nothing to give back
    EXPECT_FALSE(FineTimerHeld());
}

}  // namespace
