#pragma once
// The Win32 test window started from its own folder (the program, the DLL and the
// test configuration side by side) against a simulated controller in this process.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "sim/simulator.h"
#include "tests/sample/win32/remote_window.h"

namespace trelk::sample::win32::test {

// Copies the program, the DLL (unless told not to) and the configuration into a new
// folder; its path.
std::filesystem::path ProgramFolder(const std::string& configuration, bool withLibrary = true);
// The program's path in such a folder.
std::filesystem::path ProgramIn(const std::filesystem::path& folder);

class Win32Window : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Started and showing the status of the connected controller.
    void StartConnected();
    // Armed by the button, and the controller's status already shows it.
    void Arm();
    // The one datagram of code received since the last ClearReceived.
    std::vector<std::uint8_t> Sent(std::uint32_t code);

    std::unique_ptr<trelk::sim::Simulator> simulator;
    std::filesystem::path folder;
    RemoteWindow window;
};

}  // namespace trelk::sample::win32::test
