// The Win32 test program's binding to the DLL: looked up by its file name beside the
// program at the first call (made while the window loads); without it the program
// ends at start, after a message box that names what it did not find.
#include <string>

#include "sample/win32/control_ids.h"
#include "tests/sample/win32/window_fixture.h"

using namespace trelk::sample;
using namespace trelk::sample::win32::test;

namespace {

// The text of the message box's static controls, one after the other.
std::string MessageText(HWND box) {
    std::string text;
    for (HWND child = GetWindow(box, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        char className[32] = {};
        GetClassNameA(child, className, sizeof className);
        if (lstrcmpiA(className, "Static") != 0) continue;
        char part[512] = {};
        SendMessageTimeoutA(child, WM_GETTEXT, sizeof part, reinterpret_cast<LPARAM>(part), SMTO_NORMAL, 5000, nullptr);
        text += part;
    }
    return text;
}

}  // namespace

TEST(Win32WindowBinding, MissingLibraryEndsTheProgramAtStartWithAMessageNamingIt) {
    const std::filesystem::path folder = ProgramFolder(TRELK_TEST_CONFIGURATION, false);
    RemoteWindow program;
    // The system's message box: class "#32770", the window's caption.
    ASSERT_TRUE(program.Start(ProgramIn(folder).string(), std::chrono::seconds(60), "#32770"))
        << "no message box";
    const std::string text = MessageText(program.Window());
    EXPECT_NE(text.find("TRELKMotionControlAPI.dll could not be loaded"), std::string::npos) << text;
    HWND form = FindWindowA(trelk::sample::win32::WINDOW_CLASS, nullptr);
    EXPECT_TRUE(form == nullptr || !IsWindowVisible(form)) << "the window was shown";
    // Its OK button ends the program.
    SendMessageTimeoutA(program.Window(), WM_COMMAND, IDOK, 0, SMTO_NORMAL, 5000, nullptr);
    EXPECT_EQ(program.ExitCode(std::chrono::seconds(20)), 1u);
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}
