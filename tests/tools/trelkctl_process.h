#pragma once
// trelkctl run as a child of the test, through the shell: its output goes to files
// in a folder of the test's own, and the test can wait for it or interrupt it.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace trelk::test {

class TrelkctlProcess {
public:
    explicit TrelkctlProcess(std::filesystem::path folder);
    ~TrelkctlProcess();  // a child still running is killed
    TrelkctlProcess(const TrelkctlProcess&) = delete;
    TrelkctlProcess& operator=(const TrelkctlProcess&) = delete;

    // Starts trelkctl with the arguments in the folder (its current directory) and
    // returns once the child is running.
    bool Start(const std::vector<std::string>& arguments);
    // The exit status once the child has ended, or nothing when the timeout passed first.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    // Sends SIGINT to the child, as Ctrl-C in its terminal would.
    bool Interrupt();

    std::string Stdout() const;
    std::string Stderr() const;

private:
    std::filesystem::path folder_;
    std::string pid_;
    bool running_ = false;
};

// Runs trelkctl to its end (at most a minute); the exit status, or -1 if it did not end.
struct TrelkctlResult {
    int exitStatus = -1;
    std::string out;
    std::string err;
};
TrelkctlResult RunTrelkctl(const std::filesystem::path& folder, const std::vector<std::string>& arguments);

}  // namespace trelk::test
