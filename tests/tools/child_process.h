#pragma once
// A program run as a child of the test, through the shell: its output goes to
// files in a folder of the test's own, and the test can wait for it or interrupt it.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace trelk::test {

class ChildProcess {
public:
    // name prefixes the child's files in folder (name.stdout, name.stderr, ...).
    ChildProcess(std::filesystem::path folder, std::string name);
    ~ChildProcess();  // a child still running is killed
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts the program with the arguments in the folder (its current directory),
    // standard input from /dev/null, and returns once the child is running.
    bool Start(const std::string& program, const std::vector<std::string>& arguments);
    // The exit status once the child has ended, or nothing when the timeout passed first.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    // Sends SIGINT to the child, as Ctrl-C in its terminal would (see InterruptUnavailable).
    bool Interrupt();
    // Ends the child at once (SIGKILL), as a crash or a pulled power cord would.
    bool Kill();

    // What the child wrote, its lines ending in "\n" on every OS.
    std::string Stdout() const;
    std::string Stderr() const;

private:
    std::filesystem::path File(const char* suffix) const;

    std::filesystem::path folder_;
    std::string name_;
    std::string pid_;         // POSIX: the child's process id
    void* process_ = nullptr;  // Windows: the child's process handle
    bool running_ = false;
};

// Why a child cannot be sent Ctrl-C in this build, or nullptr when it can.
const char* InterruptUnavailable();
// Why a child cannot be run inside a POSIX shell's pipeline or pseudo-terminal here, or nullptr.
const char* ShellToolsUnavailable();

// trelkctl run to its end (at most a minute); exit status -1 if it did not end.
struct TrelkctlResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};
TrelkctlResult RunTrelkctl(const std::filesystem::path& folder, const std::vector<std::string>& arguments);

}  // namespace trelk::test
