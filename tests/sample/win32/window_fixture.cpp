/*
 * Gives each test a new program folder, a simulated controller in this process and the running
 * program, in that dependency order: the controller listens before the program starts. The waiting
 * steps judge progress by what the window shows, its texts and painted colours, and the datagrams
 * are checked on the simulator's side. At the end the program stops first, then the controller,
 * and the folder goes last.
 */
#include "tests/sample/win32/window_fixture.h"

#include <windows.h>

#include <chrono>


namespace trelk::sample::win32::test {

using namespace std::chrono_literals;

std::filesystem::path ProgramIn(const std::filesystem::path& folder) {
    return folder / std::filesystem::path(WindowsPath(TRELK_TEST_PROGRAM)).filename();
}

std::filesystem::path ProgramFolder(const std::string& configuration, bool withLibrary) {
    // Together with the process identifier this keeps folders apart: process 1234 makes
    // "trelk-sample-1234-1", then "trelk-sample-1234-2".
    static int made = 0;
    char temporary[MAX_PATH + 1] = {};
    GetTempPathA(sizeof temporary, temporary);
    const std::filesystem::path folder = std::filesystem::path(temporary) /
                                         ("trelk-sample-" + std::to_string(GetCurrentProcessId()) + "-" +
                                          std::to_string(++made));
    std::filesystem::create_directories(folder);
    const std::filesystem::path program = WindowsPath(TRELK_TEST_PROGRAM);
    // copy_file throws when the source is missing or the target already exists.
    std::filesystem::copy_file(program, folder / program.filename());
    const std::filesystem::path library = WindowsPath(TRELK_TEST_LIBRARY_PATH);
    if (withLibrary) std::filesystem::copy_file(library, folder / library.filename());
    std::filesystem::copy_file(WindowsPath(configuration), folder / "trelkConfig.xml");
    return folder;
}

void Win32Window::SetUp() {
    simulator = std::make_unique<trelk::sim::Simulator>();
    ASSERT_TRUE(simulator->Start());
    folder = ProgramFolder(TRELK_TEST_CONFIGURATION);
    const std::filesystem::path program = ProgramIn(folder);
    ASSERT_TRUE(window.Start(program.string())) << "no window of " << program.string();
}

void Win32Window::TearDown() {
    EXPECT_TRUE(window.Terminate()) << "the program ended by itself";
    simulator->Stop();
    // With an error code remove_all does not throw, so a folder that cannot be removed does not
    // fail the test.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

void Win32Window::StartConnected() {
    ASSERT_TRUE(WaitUntil([&] { return window.Text(Control::serialLabel) == "Serial: a1b2c3"; }))
        << window.Text(Control::serialLabel) << " / " << window.Text(Control::logLabel);
    // Any colour but the button face will do, so the wait ends whether input 0 is shown set or
    // clear.
    ASSERT_TRUE(WaitUntil([&] { return window.BoxColour(Control::digitalInputLED, 0) != GetSysColor(COLOR_BTNFACE); }))
        << "no status shown";
}

void Win32Window::Arm() {
    const COLORREF set = RGB(SET_RGB.red, SET_RGB.green, SET_RGB.blue);
    // Output 0 must not look set before the click; otherwise the last wait could pass on an old
    // picture.
    ASSERT_TRUE(WaitUntil([&] { return window.BoxColour(Control::digitalOutputLED, 0) != set; }));
    window.Click(Control::armButton);
    // Read without polling, since Click waits for the button to handle its message.
    ASSERT_EQ(window.Text(Control::armButton), "DISARM") << window.Text(Control::logLabel);
    ASSERT_TRUE(WaitUntil([&] { return window.BoxColour(Control::digitalOutputLED, 0) == set; }));
}

std::vector<std::uint8_t> Win32Window::Sent(std::uint32_t code) {
    // Expectations rather than assertions, because a function that returns a value cannot use the
    // latter. Without a datagram the result is empty; with several the test fails and gets the
    // first.
    EXPECT_TRUE(simulator->WaitForCode(code, 1, 2s)) << std::hex << "no datagram 0x" << code;
    const std::vector<trelk::sim::Datagram> sent = simulator->ReceivedWithCode(code);
    EXPECT_EQ(sent.size(), 1u) << std::hex << "datagrams 0x" << code;
    return sent.empty() ? std::vector<std::uint8_t>{} : sent.front().bytes;
}

}  // namespace trelk::sample::win32::test
