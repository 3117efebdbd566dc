/*
 * Runs a program from a background shell script and follows it through files alone. The script
 * sends the output to files and records first the child's pid and, once it has ended, its exit
 * status. Start returns when the pid file appears, and WaitForExit polls for the exit file.
 * Signals go to the recorded pid. running_ stays true until a wait has seen the exit file, so a
 * child that ended unnoticed still counts as running.
 */
#include "tests/tools/child_process.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace trelk::test {

namespace {

constexpr auto POLL = std::chrono::milliseconds(10);

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

// Inside single quotes the shell takes every character as it is except the quote itself, which is
// closed, escaped and reopened: it's becomes 'it'\''s'.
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
    std::error_code error;
    if (!std::filesystem::exists(path, error)) return std::nullopt;
    std::string text = ReadFile(path);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

ChildProcess::ChildProcess(std::filesystem::path folder, std::string name)
    : folder_(std::move(folder)), name_(std::move(name)) {}

std::filesystem::path ChildProcess::File(const char* suffix) const { return folder_ / (name_ + "." + suffix); }

ChildProcess::~ChildProcess() {
    // The zero wait looks for an exit status first, so a child already recorded as ended gets no
    // signal.
    if (running_ && !pid_.empty() && !WaitForExit(std::chrono::milliseconds(0))) {
        Shell("kill -KILL " + pid_ + " 2>/dev/null");
        WaitForExit(std::chrono::seconds(5));
    }
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments) {
    std::filesystem::create_directories(folder_);
    // Files left by an earlier child of the same name would pass for this one's pid and exit
    // status.
    for (const char* suffix : {"pid", "exit", "stdout", "stderr"}) std::filesystem::remove(File(suffix));
    std::string command = Quoted(program);
    for (const std::string& argument : arguments) command += " " + Quoted(argument);
    const std::string file = Quoted(name_);
    // The subshell records the child's pid, waits for it and records its exit status.
    const std::string script = "cd " + Quoted(folder_.string()) + " || exit 1; " + command + " >" + file +
                               ".stdout 2>" + file + ".stderr </dev/null & echo $! >" + file + ".pid.part && mv " +
                               file + ".pid.part " + file + ".pid; wait $!; echo $? >" + file + ".exit.part && mv " +
                               file + ".exit.part " + file + ".exit";
    // The script is quoted once more to be a single word for sh -c. The closing & lets system
    // return at once, so the pid file has to show that the script got going.
    if (!Shell("sh -c " + Quoted(script) + " >/dev/null 2>&1 &")) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto pid = ReadWhenThere(File("pid"))) {
            pid_ = *pid;
            running_ = true;
            return true;
        }
        std::this_thread::sleep_for(POLL);
    }
    return false;
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (auto status = ReadWhenThere(File("exit"))) {
            running_ = false;
            // For a child ended by a signal the shell records 128 plus the signal number, so 137
            // after SIGKILL.
            return std::atoi(status->c_str());
        }
        // The clock is read after the file, so even a timeout of 0 makes one check.
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(POLL);
    }
}

bool ChildProcess::Interrupt() {
    return running_ && Shell("kill -INT " + pid_ + " 2>/dev/null");
}

bool ChildProcess::Kill() {
    return running_ && Shell("kill -KILL " + pid_ + " 2>/dev/null");
}

std::string ChildProcess::Stdout() const { return ReadFile(File("stdout")); }
std::string ChildProcess::Stderr() const { return ReadFile(File("stderr")); }

const char* InterruptUnavailable() { return nullptr; }
const char* ShellToolsUnavailable() { return nullptr; }

}  // namespace trelk::test
