/*
 * Sets up a recording that runs alongside the session's other commands. DeclareTrace binds the
 * options and returns a check, which must run after parsing because it turns the axis text into
 * the indices StartTrace needs. StartTrace then opens the recorder, writes the row for time zero
 * and leaves a callback with the session. From there the rows come from the session's exchanges,
 * not from a loop here.
 */
#include "tools/trelkctl/trace_command.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "TRELKMotionControlAPI.h"
#include "tools/trelkctl/trace_recorder.h"

namespace trelkctl {

namespace {

// Splits at commas and keeps the order given, so "X,Y" yields two entries. Throws UsageError for
// an empty or repeated entry.
std::vector<int> ParseAxisList(const std::string& text) {
    std::vector<int> axes;
    std::string item;
    auto take = [&] {
        if (item.empty()) throw UsageError("--axes '" + text + "' has an empty entry");
        const int axis = AxisFromText(item);
        for (int known : axes) {
            // Compares converted axis numbers, not the text.
            if (known == axis) throw UsageError("--axes names " + item + " twice");
        }
        axes.push_back(axis);
        item.clear();
    };
    for (char c : text) {
        if (c == ',') {
            take();
        } else {
            item += c;
        }
    }
    // The last entry has no comma after it, so it is taken here. This also makes "" and "X," fail
    // as empty entries.
    take();
    return axes;
}

}  // namespace

ManPage TracePage(const std::string& sessionSynopsis) {
    return {"trelkctl trace", "record the status of every exchange into a CSV file",
            sessionSynopsis + "trace --csv FILE [--axes X,Y,...] [--seconds S]",
            "Starts recording and returns at once: the first row is the status the session holds before the next "
            "command is sent, then every status the session takes in (one row per cycle period, the one that "
            "shows the controller disarming itself included) is appended to FILE while the commands after trace run. With "
            "--seconds the recording stops after that long, and the session goes on exchanging until then even "
            "when its commands are done; without it the recording lasts until the session ends.\n\n"
            "Columns: time_s (seconds since the trace started), armed (1 or 0); per traced axis "
            "<A>_position [units], <A>_follow_error [counts], <A>_moving (1: the position changed between the "
            "last two replies), <A>_in_motion (1: the controller reports the motion in progress), "
            "<A>_sequence_id; then inputs_low (ports 11 and 12, 16 bits each), inputs_high (ports 13 and 14) "
            "and outputs (ports 11 to 14, 8 bits each), as hexadecimal words.\n\n"
            "Connecting takes the controller over: it disarms the controller and downloads this configuration, "
            "and a host that had a session with it loses it (trelkctl discover only looks).\n\n"
            "python3 -m trelk.plot FILE -o trace.png draws position, velocity and following error over time. "
            "A trace file that cannot be written ends the session with RESULT_INVALID_ARGUMENT.",
            "trelkctl trace --axes X,Y --csv moves.csv arm move X 60 move Y 40 disarm\n"
            "trelkctl trace --csv idle.csv --seconds 5"};
}

std::function<void()> DeclareTrace(CLI::App& app, Command& command) {
    // Shared because the option writes into this string during parsing and the returned check
    // reads it later, both after this function has returned. The command is held by reference and
    // must outlive both.
    auto axes = std::make_shared<std::string>("X,Y,Z");
    app.add_option("--csv", command.csvPath, "file to write the rows to (replaced)")->required()->type_name("FILE");
    app.add_option("--axes", *axes, "axes to record, comma-separated, default X,Y,Z")->type_name("X,Y,...");
    app.add_option("--seconds", command.seconds, "stop recording after this long [s]; default: at the session's end")
        ->type_name("S");
    return [axes, &command] {
        command.traceAxes = ParseAxisList(*axes);
        // NaN compares false with everything, so the sign test alone would let it through.
        if (!std::isfinite(command.seconds) || command.seconds < 0.0) {
            throw UsageError("the trace time must be a positive number of seconds");
        }
        // Found out now rather than after the controller has moved.
        std::FILE* probe = std::fopen(command.csvPath.c_str(), "a");
        // Append mode creates a missing file but leaves existing contents alone, so this check
        // does not erase an earlier trace.
        if (!probe) throw UsageError("cannot write the trace file '" + command.csvPath + "'");
        std::fclose(probe);
    };
}

void StartTrace(Session& session, Output& output, const Command& command) {
    // The session's callback holds a copy of this pointer, which keeps the file open after this
    // function returns.
    std::shared_ptr<TraceRecorder> recorder;
    try {
        recorder = std::make_shared<TraceRecorder>(command.csvPath, command.traceAxes);
    } catch (const std::runtime_error& error) {
        throw SessionFailure(RESULT_INVALID_ARGUMENT, error.what());
    }
    // Time counts from the exchange that took in the status committed now, which makes the
    // first row: the state the trace starts from, before its first command is sent.
    const Clock::time_point start = session.LastExchangeAt();
    // Zero means no limit: end then equals start and is never consulted.
    const bool bounded = command.seconds > 0.0;
    // The cast is needed because fractional seconds do not convert implicitly to the clock's own
    // ticks.
    const Clock::time_point end =
        start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(command.seconds));
    // Without this the session could finish with its commands, before the requested time is up.
    if (bounded) session.KeepExchangingUntil(end);
    auto record = [recorder, start](Clock::time_point at) {
        try {
            // A status that cannot be read (the link just went) makes no row; the exchange reports why.
            recorder->Record(std::chrono::duration<double>(at - start).count());
        } catch (const std::runtime_error& error) {
            // Turned into a SessionFailure so that a write error during a later exchange carries
            // the same result code as a failed open.
            throw SessionFailure(RESULT_INVALID_ARGUMENT, error.what());
        }
    };
    // Elapsed time is exactly 0.0 here. Writing before the callback is registered keeps this row
    // ahead of those from later exchanges.
    record(start);
    // end and bounded are copied because they are locals of this function, while the session is
    // captured by reference.
    session.OnExchange([record, &session, end, bounded] {
        const Clock::time_point at = session.LastExchangeAt();
        // An exchange exactly at the end still gets a row: with 5 seconds, one at 5.000 is
        // recorded and one at 5.001 is not. The callback stays registered and simply does nothing
        // from then on.
        if (bounded && at > end) return;
        record(at);
    });
    output.Line("tracing " + std::to_string(command.traceAxes.size()) + " axes into " + command.csvPath);
}

}  // namespace trelkctl
