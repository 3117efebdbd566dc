// TRELKMotionAPI_Sample for Windows: the test program of the motion library. It
// loads the configuration beside it, connects by itself and drives one controller.
#include <windows.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "sample/form/form_layout.h"
#include "sample/win32/form_window.h"
#include "sample/win32/library_binding.h"

namespace {

// The folder of the running program, where the DLL and the configuration lie.
std::filesystem::path ProgramFolder() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return std::filesystem::path(path).parent_path();
}

[[noreturn]] void ReportAndExit(const std::string& missing) {
    const std::string text = "TRELKMotionAPI_Sample cannot run: " + missing;
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    MessageBoxA(nullptr, text.c_str(), trelk::sample::WINDOW_CAPTION, MB_OK | MB_ICONERROR);
    ExitProcess(1);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    trelk::sample::win32::LibraryBinding api(ReportAndExit);
    trelk::sample::win32::FormWindow form(api, ProgramFolder());
    if (!form.Create(instance)) return 1;
    form.Start();
    form.Show(showCommand);
    // A quit message, from closing the window or from the library's console
    // control handler (Ctrl-C in the console), ends the loop and the program.
    MSG message;
    while (GetMessageA(&message, nullptr, 0, 0) > 0) {
        if (form.Handle() != nullptr && IsDialogMessageA(form.Handle(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    return static_cast<int>(message.wParam);
}
