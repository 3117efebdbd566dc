/*
 * Builds a CSV trace in which the constructor opens the file and writes the header, and each
 * Record call then appends one row of controller status. Record gathers the values through the
 * zelStatus calls and passes their result codes to one FirstFailure, which decides at the end
 * whether the row is written. Header and Record walk the same axis list, so their columns must be
 * changed together and in the same order.
 */
#include "tools/trelkctl/trace_recorder.h"

#include <stdexcept>

#include "TRELKMotionControlAPI.h"
#include "tools/trelkctl/first_failure.h"
#include "tools/trelkctl/command_line.h"

namespace trelkctl {

namespace {

constexpr std::uint32_t FIRST_PORT = 11;
constexpr std::uint32_t INPUT_BITS = 16;
constexpr std::uint32_t OUTPUT_BITS = 8;

// Ports 11-14 as the status words lay them out: inputs 16 bits per port (low
// word ports 11 and 12, high word 13 and 14), outputs 8 bits per port.
std::uint32_t InputWord(std::uint32_t firstPort, FirstFailure& check) {
    // Bits that read as off stay 0. With firstPort 13, input 3 of port 14 lands at 1 * 16 + 3 =
    // bit 19, giving 0x00080000.
    std::uint32_t word = 0;
    for (std::uint32_t port = 0; port < 2; ++port) {
        for (std::uint32_t bit = 0; bit < INPUT_BITS; ++bit) {
            std::uint8_t on = 0;
            check(zelStatusGetDigitalInput(firstPort + port, bit, &on));
            if (on) word |= 1u << (port * INPUT_BITS + bit);
        }
    }
    return word;
}

std::uint32_t OutputWord(FirstFailure& check) {
    std::uint32_t word = 0;
    // Four ports of 8 bits fill the word exactly; output 2 of port 13 becomes bit 2 * 8 + 2 = 18.
    for (std::uint32_t port = 0; port < 4; ++port) {
        for (std::uint32_t bit = 0; bit < OUTPUT_BITS; ++bit) {
            std::uint8_t on = 0;
            check(zelStatusGetDigitalOutput(FIRST_PORT + port, bit, &on));
            if (on) word |= 1u << (port * OUTPUT_BITS + bit);
        }
    }
    return word;
}

}  // namespace

// Mode "w" empties an existing file at this path.
TraceRecorder::TraceRecorder(const std::string& path, std::vector<int> axes)
    : file_(std::fopen(path.c_str(), "w")), path_(path), axes_(std::move(axes)) {
    if (!file_) throw std::runtime_error("cannot write the trace file '" + path + "'");
    std::fputs((Header(axes_) + "\n").c_str(), file_.get());
    std::fflush(file_.get());
}

std::string TraceRecorder::Header(const std::vector<int>& axes) {
    std::string header = "time_s,armed";
    for (int axis : axes) {
        const std::string name(1, AxisLetter(axis));
        for (const char* column : {"_position", "_follow_error", "_moving", "_in_motion", "_sequence_id"}) {
            header += "," + name + column;
        }
    }
    return header + ",inputs_low,inputs_high,outputs";
}

std::int32_t TraceRecorder::Record(double elapsedSeconds) {
    FirstFailure check;
    char text[128];
    std::uint8_t armed = 0;
    check(zelStatusIsArmed(&armed));
    std::snprintf(text, sizeof text, "%.4f,%d", elapsedSeconds, armed ? 1 : 0);
    std::string row = text;
    for (int axis : axes_) {
        const auto index = static_cast<std::uint32_t>(axis);
        double position = 0.0, followError = 0.0;
        std::int32_t sequenceId = 0;
        std::uint8_t moving = 0, done = 1;
        check(zelStatusGetAxisPosition(index, &position));
        check(zelStatusGetFollowError(index, &followError));
        check(zelStatusIsMoving(index, &moving));
        // Must precede the done query, which takes this id as its argument.
        check(zelStatusGetMotionSequenceID(index, &sequenceId));
        // Done for the id the axis reports itself means exactly: its motion bit is clear.
        check(zelStatusIsMotionDone(axis, sequenceId, &done));
        // The last flag is inverted because the column is _in_motion: done = 1 prints 0.
        std::snprintf(text, sizeof text, ",%.6f,%.0f,%d,%d,%d", position, followError, moving ? 1 : 0, done ? 0 : 1,
                      sequenceId);
        row += text;
    }
    const std::uint32_t inputsLow = InputWord(FIRST_PORT, check);
    const std::uint32_t inputsHigh = InputWord(FIRST_PORT + 2, check);
    std::snprintf(text, sizeof text, ",0x%08X,0x%08X,0x%08X", inputsLow, inputsHigh, OutputWord(check));
    row += text;
    // Leaving before the write keeps partial rows out of the file and rows_ unchanged.
    if (check.result() != RESULT_OK) return check.result();
    row += "\n";
    // Flushing every row hands it to the system at once, so rows already recorded survive if the
    // process ends abruptly.
    if (std::fputs(row.c_str(), file_.get()) < 0 || std::fflush(file_.get()) != 0) {
        throw std::runtime_error("cannot write the trace file '" + path_ + "'");
    }
    ++rows_;
    return RESULT_OK;
}

}  // namespace trelkctl
