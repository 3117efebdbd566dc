/*
 * Runs trelkctl in the background through the shell and follows it by files in one folder. Start
 * launches a script that leaves the child's pid there and, later, its exit status; WaitForExit
 * polls for the latter. Signals go to the pid that Start read, so Start must have succeeded first.
 */
#include "tests/tools/trelkctl_process.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace trelk::test {

namespace {

constexpr auto POLL = std::chrono::milliseconds(10);

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Single quotes keep the shell from expanding anything; a quote inside closes the string, adds an
// escaped quote and reopens it: it's becomes 'it'\''s'.
std::string Quoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// A file the shell writes under another name and renames, so that it is complete once seen.
std::optional<std::string> ReadWhenThere(const std::filesystem::path& path) {
    // With an error code a failed lookup does not throw; it counts as not there yet.
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return std::nullopt;
    std::string text = ReadFile(path);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

TrelkctlProcess::TrelkctlProcess(std::filesystem::path folder) : folder_(std::move(folder)) {}

TrelkctlProcess::~TrelkctlProcess() {
    // A zero timeout still looks for the exit file once, so a child that has already ended gets no
    // signal.
    if (running_ && !pid_.empty() && !WaitForExit(std::chrono::milliseconds(0))) {
        Shell("kill -KILL " + pid_ + " 2>/dev/null");
        WaitForExit(std::chrono::seconds(5));
    }
}

bool TrelkctlProcess::Start(const std::vector<std::string>& arguments) {
    std::filesystem::create_directories(folder_);
    // Files left by an earlier run would be taken for this child's pid and exit status.
    for (const char* name : {"pid", "exit", "stdout", "stderr"}) std::filesystem::remove(folder_ / name);
    std::string command = Quoted(TRELKCTL_PROGRAM);
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    // The subshell records the child's pid, waits for it and records its exit status.
    const std::string script = "cd " + Quoted(folder_.string()) + " || exit 1; " + command +
                               " >stdout 2>stderr </dev/null & echo $! >pid.part && mv pid.part pid; "
                               "wait $!; echo $? >exit.part && mv exit.part exit";
    // The trailing & lets the call return at once, so success here does not mean that trelkctl
    // runs; the pid file shows that.
    if (!Shell("sh -c " + Quoted(script) + " >/dev/null 2>&1 &")) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto pid = ReadWhenThere(folder_ / "pid")) {
            pid_ = *pid;
            running_ = true;
            return true;
        }
        std::this_thread::sleep_for(POLL);
    }
    return false;
}

std::optional<int> TrelkctlProcess::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (auto status = ReadWhenThere(folder_ / "exit")) {
            running_ = false;
            // A child ended by a signal usually reads as 128 plus its number, so 137 for SIGKILL.
            return std::atoi(status->c_str());
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(POLL);
    }
}

bool TrelkctlProcess::Interrupt() {
    // Once WaitForExit has seen the end, the pid may belong to another process, so nothing is
    // sent.
    return running_ && Shell("kill -INT " + pid_ + " 2>/dev/null");
}

std::string TrelkctlProcess::Stdout() const { return ReadFile(folder_ / "stdout"); }
std::string TrelkctlProcess::Stderr() const { return ReadFile(folder_ / "stderr"); }

TrelkctlResult RunTrelkctl(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
    TrelkctlProcess process(folder);
    TrelkctlResult result;
    if (!process.Start(arguments)) return result;
    result.exitStatus = process.WaitForExit(std::chrono::minutes(1)).value_or(-1);
    result.out = process.Stdout();
    result.err = process.Stderr();
    return result;
}

}  // namespace trelk::test
