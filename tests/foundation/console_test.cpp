// The console's control events as POSIX programs see them: signals. Each test
// runs in a process of its own, so opening the console here does not leak into
// other tests.
#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

#include "TRELKMotionControlAPI.h"
#include "platform/console.h"

namespace {

int QuitEvent() {
    int32_t fd = -2;
    EXPECT_EQ(zelAPIGetConsoleQuitEvent(&fd), RESULT_OK);
    return fd;
}

bool Readable(int fd) { return trelk::platform::WaitQuitEvent(fd, 1'000'000); }

}  // namespace

TEST(Console, ControlEventsKeepTheProcessRunningAndSignalQuit) {
    zelAPIOpenConsole();
    const int quit = QuitEvent();
    ASSERT_GE(quit, 0);
    for (int event : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) {
        SCOPED_TRACE(event);
        std::raise(event);
        ASSERT_TRUE(Readable(quit));
        char byte = 0;
        ASSERT_EQ(read(quit, &byte, 1), 1);
        EXPECT_FALSE(trelk::platform::WaitQuitEvent(quit, 0));
    }
}
