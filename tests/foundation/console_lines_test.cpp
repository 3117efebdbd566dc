// The console echo, the same on every OS: the lines, when nothing is written, and
// one console and quit event per load. Each test runs in a process of its own, so
// opening the console here does not leak into other tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>
#include <unistd.h>

#include "TRELKMotionControlAPI.h"
#include "base/library.h"
#include "base/notifications.h"
#include "platform/console.h"
#include "tests/support/default_context.h"

namespace {

// Sends everything written to standard output into a file while it lives. On
// Windows the C run-time moves the system's standard output handle along, which
// the console takes when it opens.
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

std::int32_t QuitEvent() {
    std::int32_t event = -2;
    EXPECT_EQ(zelAPIGetConsoleQuitEvent(&event), RESULT_OK);
    return event;
}

bool Signalled(std::int32_t event) { return trelk::platform::WaitQuitEvent(event, 0); }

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
        R"(\[\d\d:\d\d:\d\d\] ERROR: Load XML Config Failed\. Unable to load XML configuration file '50%s_%d\.xml': it cannot be read: [^\n]+\n)");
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
    const std::int32_t first = QuitEvent();
    EXPECT_NE(first, -1);
    EXPECT_EQ(zelAPIOpenConsole(), RESULT_OK);
    EXPECT_EQ(QuitEvent(), first);
    EXPECT_FALSE(Signalled(first));
}

TEST(Console, WritesHaveNoEffectAfterDispose) {
    CapturedStdout out;
    trelk::State().link.waits.disposePauseMilliseconds = 0;  // offline: nothing was sent to wait for
    zelAPIOpenConsole();
    zelAPIDispose();
    zelAPIInitialize();
    const std::string text = out.Text();
    EXPECT_NE(text.find("] TRELK is offline\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("Initialized"), std::string::npos) << text;
    char buffer[1024];
    int32_t length = 0;
    zelAPIGetLastNotification(buffer, &length);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), "TRELK Motion Control API (v1.01) Initialized");
}


// The console is handed to a notifier, not reached from it: one made on its own
// echoes nowhere while the process's console is open, and echoes to the console it
// is given.
TEST(Console, ANotifierEchoesOnlyToTheConsoleItWasHanded) {
    CapturedStdout out;
    ASSERT_EQ(zelAPIOpenConsole(), RESULT_OK);
    trelk::Notifier alone;
    trelk::PostNotification(alone, "%s", "kept in its own ring only");
    trelk::Notifier handed("[own]", &trelk::TheProcessConsole());
    trelk::PostNotification(handed, "%s", "echoed with its label");
    const std::string text = out.Text();
    EXPECT_EQ(text.find("kept in its own ring only"), std::string::npos) << text;
    EXPECT_NE(text.find("] [own] echoed with its label\n"), std::string::npos) << text;
    char buffer[1024];
    std::int32_t length = 0;
    trelk::ReadLastNotification(alone, buffer, &length);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), "kept in its own ring only");
}
