#pragma once
// Everything trelkctl prints. Standard output is shared with the library's
// notification echo, so it is written unbuffered and in posting order. A write
// that fails (a closed pipe, a full disk) is remembered: the session then stops
// the machine as it does on Ctrl-C.
#include <cstdio>
#include <string>

namespace trelkctl {

// Whether standard output is a terminal (a pseudo-terminal, a console).
bool StandardOutputIsTerminal();

class Output {
public:
    // The progress line is redrawn in place only on a terminal; into a file or a pipe
    // only its last state is written, once, as an ordinary line.
    explicit Output(bool progressInPlace = StandardOutputIsTerminal());
    // From now on standard output holds only what Json writes; every other line goes to
    // standard error, so that a program reading the output gets JSON and nothing else.
    void KeepStandardOutputForJson();
    bool JsonOnly() const { return jsonOnly_; }
    // One JSON document on a line of standard output.
    void Json(const std::string& document);
    void Line(const std::string& text);
    // A line of trelkctl's own about a failure, on standard error.
    void Error(const std::string& text);
    // Redraws the progress line in place. The cursor is left at its start, so that a
    // notification echoed meanwhile overwrites it instead of trailing behind it.
    void Progress(const std::string& text);
    // Draws the progress line a last time and ends it.
    void EndProgress(const std::string& text);

    // A write to standard output or standard error has failed, or a probe found one
    // of them gone.
    bool Lost() const { return lost_; }
    // Looks whether the reader of standard output or error went away (a pipe whose
    // other end closed), without writing: a move without progress lines still notices.
    void Probe();

private:
    void BreakProgress();
    void Write(const std::string& text, std::FILE* stream);
    std::FILE* TextStream() const { return jsonOnly_ ? stderr : stdout; }
    bool lost_ = false;
    bool jsonOnly_ = false;
    bool progressInPlace_;
    bool progressShown_ = false;
    std::size_t progressLength_ = 0;
};

// "[#######.............]  35%"
std::string ProgressBar(double fraction, int width = 30);

}  // namespace trelkctl
