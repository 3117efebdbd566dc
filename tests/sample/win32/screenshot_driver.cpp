// Shows the Win32 Form1 as a user sees it: the program's folder of the build (DLL
// and example configuration) against a simulated controller, connected, armed, X
// moved to 25.4, some inputs and one output on; then saves the window's client
// area as a 24-bit BMP, the same scene as the Qt window's picture.
// Usage: trelk_sample_win32_screenshot <picture.bmp>   (run by window_test.sh)
// Before the system headers, whose macros take some of its names (ABSOLUTE, RELATIVE).
#include "sim/protocol.h"

#include <cstdio>
#include <string>

#include "sim/simulator.h"
#include "tests/sample/win32/remote_window.h"

using namespace trelk::sample;
using namespace trelk::sample::win32::test;

namespace {

int Fail(const char* step) {
    std::fprintf(stderr, "gave up waiting for the step \"%s\"\n", step);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <picture.bmp>\n", argv[0]);
        return 2;
    }
    trelk::sim::Simulator simulator;
    if (!simulator.Start()) {
        std::fprintf(stderr, "the simulated controller could not bind its ports\n");
        return 1;
    }
    RemoteWindow window;
    if (!window.Start(WindowsPath(TRELK_TEST_PROGRAM))) return Fail("start");
    const COLORREF set = RGB(SET_RGB.red, SET_RGB.green, SET_RGB.blue);
    const COLORREF clear = RGB(CLEAR_RGB.red, CLEAR_RGB.green, CLEAR_RGB.blue);

    if (!WaitUntil([&] {
            return window.Text(Control::serialLabel) == "Serial: a1b2c3" &&
                   window.BoxColour(Control::digitalInputLED, 0) == clear;
        })) {
        return Fail("connect");
    }
    // Every tick of the connected window sends one status request: their rate is Timer1's.
    simulator.ClearReceived();
    const DWORD counted = GetTickCount();
    Sleep(2000);
    const double seconds = (GetTickCount() - counted) / 1000.0;
    std::printf("Timer1 under this system: %.1f ticks/s (status requests in %.1f s)\n",
                simulator.ReceivedWithCode(trelk::sim::protocol::code::STATUS).size() / seconds, seconds);
    window.Click(Control::armButton);
    if (!WaitUntil([&] { return window.BoxColour(Control::digitalOutputLED, 0) == set; })) return Fail("arm");
    window.SetText(Control::positionTextbox, "25.4");
    window.SetText(Control::speedTextbox, "3000");
    window.SetText(Control::accelTextbox, "500");
    window.Click(Control::executeMotionButton);
    simulator.SetDigitalInputs(0x0C03u | 1u << 6, 0);
    window.ClickBox(Control::digitalOutputLED, 4);
    // Captured once X stands at its target and Execute can be used again.
    if (!WaitUntil([&] {
            return window.Text(Control::xPosTextbox) == "25.4" &&
                   window.BoxColour(Control::digitalOutputLED, 4) == set &&
                   window.Enabled(Control::executeMotionButton);
        }, std::chrono::seconds(30))) {
        return Fail("move X");
    }
    // Two ticks more, so that every control has painted what the last one showed.
    Sleep(50);
    const bool saved = window.Capture().SaveBitmap(argv[1]);
    if (!saved) std::fprintf(stderr, "could not save %s\n", argv[1]);
    window.Terminate();
    simulator.Stop();
    return saved ? 0 : 1;
}
