// The Windows child: started directly (no shell), its output into files of the
// test's folder, standard input from NUL.
#include "tests/tools/child_process.h"

#include <windows.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace trelk::test {

namespace {

// Converts UTF-8 to UTF-16 in two calls: the first, without a buffer, returns the length and the
// second fills the string. Empty text returns early because MultiByteToWideChar fails on a length
// of 0.
std::wstring Wide(const std::string& text) {
    if (text.empty()) return {};
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

// One argument as the C runtime of the child splits its command line: quoted, with
// backslashes doubled where a quote follows them.
std::wstring Quoted(const std::wstring& word) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (wchar_t c : word) {
        // Backslashes are only counted here, since the next character decides how many to write.
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Before a quote, n backslashes become 2n + 1: the pairs stand for themselves and the last
        // one escapes the quote, so a\"b turns into a\\\"b. Before other characters they stay as
        // they are.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

// The TRUE makes the handle inheritable, without which the child could not use it as a standard
// stream. The sharing flags let the test read the output while the child still has it open.
HANDLE InheritableFile(const std::filesystem::path& path, DWORD access, DWORD disposition) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return ::CreateFileW(path.wstring().c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                         disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// The child's text output with the line ends a POSIX program writes: the C runtime
// of a Windows program turns each "\n" into "\r\n" on its way to a file.
std::string ReadText(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream stream;
    stream << file.rdbuf();
    const std::string text = stream.str();
    std::string lines;
    lines.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only a \r directly before a \n is dropped; a lone one stays, also at the end of the
        // text.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        lines += text[i];
    }
    return lines;
}

}  // namespace

const char* InterruptUnavailable() {
    return "under wine the test has no console through which to send a child Ctrl-C";
}

const char* ShellToolsUnavailable() {
    return "a Windows child runs without a POSIX shell: no pipeline into head, no pseudo-terminal";
}

ChildProcess::ChildProcess(std::filesystem::path folder, std::string name)
    : folder_(std::move(folder)), name_(std::move(name)) {}

std::filesystem::path ChildProcess::File(const char* suffix) const { return folder_ / (name_ + "." + suffix); }

ChildProcess::~ChildProcess() {
    if (process_ == nullptr) return;
    if (running_ && !WaitForExit(std::chrono::milliseconds(0))) {
        ::TerminateProcess(process_, 1);
        // TerminateProcess returns before the process is gone, so this wait gives it up to 5
        // seconds to end.
        WaitForExit(std::chrono::seconds(5));
    }
    ::CloseHandle(process_);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& arguments) {
    std::filesystem::create_directories(folder_);
    // Clearing the handle of an earlier Start means that, if this one fails, WaitForExit finds
    // nothing to wait for.
    if (process_ != nullptr) ::CloseHandle(process_);
    process_ = nullptr;
    std::wstring command = Quoted(Wide(program));
    for (const std::string& argument : arguments) command += L" " + Quoted(Wide(argument));

    HANDLE input = InheritableFile("NUL", GENERIC_READ, OPEN_EXISTING);
    // CREATE_ALWAYS empties the output files of an earlier run.
    HANDLE output = InheritableFile(File("stdout"), GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE error = InheritableFile(File("stderr"), GENERIC_WRITE, CREATE_ALWAYS);
    bool started = false;
    if (input != INVALID_HANDLE_VALUE && output != INVALID_HANDLE_VALUE && error != INVALID_HANDLE_VALUE) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output;
        startup.hStdError = error;
        PROCESS_INFORMATION process{};
        // With no application name given, Windows takes the program from the first quoted word, so
        // a path with spaces stays whole. CreateProcessW may write into the command line, so it
        // needs a buffer that can be changed.
        started = ::CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                   folder_.wstring().c_str(), &startup, &process) != 0;
        if (started) {
            ::CloseHandle(process.hThread);
            // The process handle is kept for waiting, ending and reading the exit code, until the
            // destructor or another Start closes it.
            process_ = process.hProcess;
            running_ = true;
        }
    }
    if (!started) std::fprintf(stderr, "cannot start %s: Windows error %lu\n", program.c_str(), ::GetLastError());
    // The child has its own inherited copies, so the test's handles are closed whether or not it
    // started.
    for (HANDLE handle : {input, output, error}) {
        if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
    }
    return started;
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
    if (process_ == nullptr) return std::nullopt;
    // A timeout of 0 returns at once with the present state, which the destructor relies on.
    if (::WaitForSingleObject(process_, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) return std::nullopt;
    DWORD status = 0;
    ::GetExitCodeProcess(process_, &status);
    running_ = false;
    return static_cast<int>(status);
}

bool ChildProcess::Interrupt() { return false; }

// The 1 becomes the child's exit status, which a later WaitForExit returns; running_ stays true
// until then.
bool ChildProcess::Kill() { return running_ && ::TerminateProcess(process_, 1) != 0; }

std::string ChildProcess::Stdout() const { return ReadText(File("stdout")); }
std::string ChildProcess::Stderr() const { return ReadText(File("stderr")); }

}  // namespace trelk::test
