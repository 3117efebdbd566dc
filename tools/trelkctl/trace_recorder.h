#pragma once
// One CSV row per status exchange: time, arm state, per traced axis its position,
// following error, moving and motion bits and sequence id, and the I/O words.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace trelkctl {

class TraceRecorder {
public:
    // Throws std::runtime_error when the file cannot be written.
    TraceRecorder(const std::string& path, std::vector<int> axes);

    // The header line: time_s,armed,X_position,X_follow_error,...,outputs
    static std::string Header(const std::vector<int>& axes);

    // Appends the committed status as one row, elapsedSeconds after the start.
    // Returns the first failing result code of the status reads (the row is then not written).
    std::int32_t Record(double elapsedSeconds);

    std::size_t Rows() const { return rows_; }

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::string path_;
    std::vector<int> axes_;
    std::size_t rows_ = 0;
};

}  // namespace trelkctl
