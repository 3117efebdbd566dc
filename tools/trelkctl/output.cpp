/*
 * Sends text to standard output or standard error and remembers whether a write failed. Every
 * write goes through Write, which sets lost_ on failure; Probe can set it too, and nothing resets
 * it. A progress line stays open on the terminal between calls, so ordinary and error lines first
 * close it through BreakProgress. In JSON mode ordinary text moves to standard error and progress
 * is no longer drawn in place.
 */
#include "tools/trelkctl/output.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/console.h"

namespace trelkctl {

bool StandardOutputIsTerminal() {
    // The descriptor's target names a terminal device; files, pipes and /dev/null do not.
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink("/proc/self/fd/1", error);
    if (error || !std::filesystem::is_character_file(target, error)) return false;
    const std::string name = target.string();
    for (const char* prefix : {"/dev/pts/", "/dev/tty", "/dev/console"}) {
        // The name has to be checked as well, since /dev/null is a character device too.
        if (name.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// setvbuf has to come before the first output on the stream. Without a buffer, a failed write
// shows in the very fputs call that made it.
Output::Output(bool progressInPlace) : progressInPlace_(progressInPlace) { std::setvbuf(stdout, nullptr, _IONBF, 0); }

void Output::Write(const std::string& text, std::FILE* stream) {
    if (std::fputs(text.c_str(), stream) == EOF) lost_ = true;
}

void Output::Probe() {
    constexpr int STANDARD_OUTPUT = 1, STANDARD_ERROR = 2;
    for (int stream : {STANDARD_OUTPUT, STANDARD_ERROR}) {
        if (trelk::platform::StandardStreamLost(stream)) lost_ = true;
    }
}

void Output::KeepStandardOutputForJson() {
    // Must precede the switch: the open progress line is on standard output, and TextStream()
    // still points there.
    BreakProgress();
    jsonOnly_ = true;
    progressInPlace_ = false;
}

void Output::Json(const std::string& document) { Write(document + "\n", stdout); }

void Output::BreakProgress() {
    if (!progressShown_) return;
    Write("\n", TextStream());
    progressShown_ = false;
    progressLength_ = 0;
}

void Output::Line(const std::string& text) {
    BreakProgress();
    Write(text + "\n", TextStream());
}

void Output::Error(const std::string& text) {
    BreakProgress();
    Write("trelkctl: " + text + "\n", stderr);
}

void Output::Progress(const std::string& text) {
    if (!progressInPlace_) return;
    std::string line = "\r" + text;
    // Spaces wipe the tail of a longer earlier line: after 40 characters, a text of 35 gets 5.
    if (text.size() < progressLength_) line += std::string(progressLength_ - text.size(), ' ');
    line += "\r";
    Write(line, stdout);
    progressShown_ = true;
    progressLength_ = text.size();
}

void Output::EndProgress(const std::string& text) {
    // Not drawn in place, the text goes where ordinary lines go, which is standard error in JSON
    // mode.
    if (!progressInPlace_) {
        Write(text + "\n", TextStream());
        return;
    }
    std::string line = "\r" + text;
    if (text.size() < progressLength_) line += std::string(progressLength_ - text.size(), ' ');
    Write(line + "\n", stdout);
    progressShown_ = false;
    progressLength_ = 0;
}

std::string ProgressBar(double fraction, int width) {
    // A NaN, as from 0/0, would pass through clamp and give lround no usable value; infinities
    // count as 0 too.
    if (!std::isfinite(fraction)) fraction = 0.0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    const int filled = static_cast<int>(std::lround(fraction * width));
    char percent[8];
    // The fraction is clamped, so the number is at most 100 and its five characters fit. A
    // fraction of 0.5 at width 30 gives 15 of each mark and "  50%".
    std::snprintf(percent, sizeof percent, "%4d%%", static_cast<int>(std::lround(fraction * 100.0)));
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(width - filled), '.') + "]" + percent;
}

}  // namespace trelkctl
