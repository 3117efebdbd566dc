// The console echo and its control events. Each test runs in a process of its own,
// so opening the console here does not leak into other tests.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

#include "TRELKMotionControlAPI.h"
#include "base/notifications.h"
#include "platform/udp_socket.h"

namespace {

// Sends everything written to standard output into a file while it lives.
class CapturedStdout {
public:
    CapturedStdout() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        std::FILE* file = std::tmpfile();
        file_ = file;
        dup2(fileno(file), STDOUT_FILENO);
    }
    ~CapturedStdout() { Restore(); }
    std::string Text() {
        Restore();
        std::rewind(file_);
        std::string text;
        char chunk[256];
        std::size_t got;
        while ((got = std::fread(chunk, 1, sizeof chunk, file_)) > 0) text.append(chunk, got);
        return text;
    }

private:
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
        saved_ = -1;
    }
    int saved_ = -1;
    std::FILE* file_ = nullptr;
};

int QuitEvent() {
    int32_t fd = -2;
    EXPECT_EQ(zelAPIGetConsoleQuitEvent(&fd), RESULT_OK);
    return fd;
}

bool Readable(int fd) { return trelk::platform::WaitReadable(fd, 1'000'000) == trelk::platform::Readiness::Ready; }

}  // namespace

TEST(Console, NothingIsPrintedBeforeTheConsoleIsOpened) {
    CapturedStdout out;
    zelAPIInitialize();
    EXPECT_EQ(out.Text(), "");
    EXPECT_EQ(QuitEvent(), -1);
}

TEST(Console, LinesCarryTheTimeOfDayAndTheTextAsData) {
    CapturedStdout out;
    ASSERT_EQ(zelAPIOpenConsole(), RESULT_OK);
    zelAPIInitialize();
    zelAPILoadXMLConfig("50%s_%d.xml");
    const std::string text = out.Text();
    const std::regex expected(
        R"(\[\d\d:\d\d:\d\d\] TRELK Motion Control API \(v1\.01\) Initialized\n)"
        R"(\[\d\d:\d\d:\d\d\] ERROR: Load XML Config Failed\. Unable to load XML configuration file '50%s_%d\.xml'\n)");
    EXPECT_TRUE(std::regex_match(text, expected)) << text;
}

TEST(Console, TextEndingInLineFeedIsFollowedByAnEmptyLine) {
    CapturedStdout out;
    zelAPIOpenConsole();
    trelk::PostNotification("%s", "ends in a line feed\n");
    const std::string text = out.Text();
    EXPECT_TRUE(text.ends_with("] ends in a line feed\n\n")) << text;
}

TEST(Console, OpeningTwiceKeepsOneConsoleAndOneQuitEvent) {
    zelAPIOpenConsole();
    const int first = QuitEvent();
    EXPECT_GE(first, 0);
    EXPECT_EQ(zelAPIOpenConsole(), RESULT_OK);
    EXPECT_EQ(QuitEvent(), first);
}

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
        EXPECT_FALSE(trelk::platform::WaitReadable(quit, 0) == trelk::platform::Readiness::Ready);
    }
}

TEST(Console, WritesHaveNoEffectAfterDispose) {
    zelAPIOpenConsole();
    zelAPIDispose();
    CapturedStdout out;
    zelAPIInitialize();
    EXPECT_EQ(out.Text(), "");
    char buffer[1024];
    int32_t length = 0;
    zelAPIGetLastNotification(buffer, &length);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), "TRELK Motion Control API (v1.01) Initialized");
}
