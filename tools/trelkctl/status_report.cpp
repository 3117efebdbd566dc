/*
 * Collects the controller's status into a plain struct and renders that struct as a multi-line
 * table or as a single watch line. ReadStatus makes the library queries, while the formatters use
 * just the struct and the axis letters, so one report can be printed in either form without
 * querying again. Port arrays are indexed from 0, and FIRST_PORT converts between index and
 * printed port number.
 */
#include "tools/trelkctl/status_report.h"

#include <cstdio>

#include "TRELKMotionControlAPI.h"
#include "tools/trelkctl/first_failure.h"

namespace trelkctl {

namespace {

// Puts the lowest bit first, so a character's place in the text is its bit number: value 5 with
// count 8 gives "10100000".
std::string Bits(unsigned value, int count) {
    std::string text;
    for (int bit = 0; bit < count; ++bit) text += (value >> bit) & 1u ? '1' : '0';
    return text;
}

// Results longer than 255 characters are cut off by snprintf. The arguments go through varargs, so
// their types must match the conversions, and strings must be passed as c_str().
std::string Format(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

}  // namespace

// A failing query does not end the reading: the remaining ones still run and the first failure is
// returned at the end. The report may then mix fresh values with presets or earlier contents, so
// check the result before using it.
std::int32_t ReadStatus(StatusReport& report) {
    FirstFailure check;
    // Zeroed so that the serial becomes an empty string if the query writes nothing.
    char serial[16] = {};
    check(zelStatusGetSerial(serial));
    report.serial = serial;
    std::uint8_t flag = 0;
    check(zelStatusIsArmed(&flag));
    report.armed = flag != 0;
    check(zelStatusGetFollowErrorBits(&report.followErrorBits));
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        AxisReport& entry = report.axes[static_cast<std::size_t>(axis)];
        const auto index = static_cast<std::uint32_t>(axis);
        check(zelStatusGetAxisPosition(index, &entry.position));
        check(zelStatusGetMotionSequenceID(index, &entry.sequenceId));
        // Preset to done, unlike the other flags, because the meaning is inverted below: a query
        // that writes nothing then reads as not in motion.
        flag = 1;
        // Needs the sequence id read just above: asked about the axis's own current id, the answer
        // reflects its motion bit.
        check(zelStatusIsMotionDone(axis, entry.sequenceId, &flag));
        entry.inMotion = flag == 0;
        flag = 0;
        check(zelStatusIsMoving(index, &flag));
        entry.moving = flag != 0;
        flag = 0;
        check(zelStatusIsHomeFound(index, &flag));
        entry.homeFound = flag != 0;
        check(zelStatusGetFollowError(index, &entry.followError));
    }
    for (int port = 0; port < PORT_COUNT; ++port) {
        const auto number = static_cast<std::uint32_t>(FIRST_PORT + port);
        std::uint16_t inputs = 0;
        for (std::uint32_t bit = 0; bit < 16; ++bit) {
            flag = 0;
            check(zelStatusGetDigitalInput(number, bit, &flag));
            // Builds the word bit by bit: inputs 0 and 4 on give 0x0011.
            if (flag) inputs = static_cast<std::uint16_t>(inputs | (1u << bit));
        }
        std::uint8_t outputs = 0;
        for (std::uint32_t bit = 0; bit < 8; ++bit) {
            flag = 0;
            check(zelStatusGetDigitalOutput(number, bit, &flag));
            if (flag) outputs = static_cast<std::uint8_t>(outputs | (1u << bit));
        }
        report.inputs[static_cast<std::size_t>(port)] = inputs;
        report.outputs[static_cast<std::size_t>(port)] = outputs;
    }
    for (int channel = 0; channel < ENCODER_CHANNELS; ++channel) {
        check(zelStatusGetEncoderCounts(static_cast<std::uint32_t>(channel),
                                        &report.encoders[static_cast<std::size_t>(channel)]));
    }
    return check.result();
}

std::string FormatStatusTable(const StatusReport& report) {
    std::string text = "controller " + report.serial + (report.armed ? ": ARMED" : ": disarmed");
    // Zero just ends the heading line; a value of 5 adds "axes 0x05". The cast is there because %X
    // takes an unsigned argument.
    text += report.followErrorBits
                ? Format(", following-error limit exceeded: axes 0x%02X\n", static_cast<unsigned>(report.followErrorBits))
                : "\n";
    text += "axis  position [units]  motion    moving  sequence  home   following error [counts]\n";
    // The field widths below line up with the heading text above, so change both together.
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        const AxisReport& entry = report.axes[static_cast<std::size_t>(axis)];
        text += Format("%c     %16.4f  %-8s  %-6s  %8d  %-5s  %24.0f\n", AxisLetter(axis), entry.position,
                       entry.inMotion ? "running" : "idle", entry.moving ? "yes" : "no", entry.sequenceId,
                       entry.homeFound ? "found" : "-", entry.followError);
    }
    text += "port  inputs (bit 0 first)  outputs (bit 0 first)\n";
    for (int port = 0; port < PORT_COUNT; ++port) {
        text += Format("%-4d  %-20s  %s\n", FIRST_PORT + port,
                       Bits(report.inputs[static_cast<std::size_t>(port)], 16).c_str(),
                       Bits(report.outputs[static_cast<std::size_t>(port)], 8).c_str());
    }
    // Prints eight channels per row; the second row is labelled 8-15. The inner loop has no bound
    // check of its own, so ENCODER_CHANNELS must be a multiple of 8.
    for (int first = 0; first < ENCODER_CHANNELS; first += 8) {
        text += Format("encoders %2d-%-2d", first, first + 7);
        for (int channel = first; channel < first + 8; ++channel) {
            text += Format(" %9d", report.encoders[static_cast<std::size_t>(channel)]);
        }
        text += "\n";
    }
    // Drops the newline after the last encoder row, so the returned text ends without one.
    text.pop_back();
    return text;
}

std::string FormatWatchLine(double elapsedSeconds, const StatusReport& report, const std::vector<int>& axes,
                            int port) {
    std::string text = Format("%7.2f s  %-8s", elapsedSeconds, report.armed ? "ARMED" : "disarmed");
    for (int axis : axes) {
        const AxisReport& entry = report.axes[static_cast<std::size_t>(axis)];
        // The star marks an axis in motion; the space otherwise keeps later columns aligned.
        text += Format("  %c %10.4f%c", AxisLetter(axis), entry.position, entry.inMotion ? '*' : ' ');
    }
    // Takes the port number, not an index: 13 selects element 2. The subscripts are unchecked, so
    // port must lie between 11 and 14.
    const auto index = static_cast<std::size_t>(port - FIRST_PORT);
    text += Format("  in%d %s  out%d %s", port, Bits(report.inputs[index], 16).c_str(), port,
                   Bits(report.outputs[index], 8).c_str());
    return text;
}

}  // namespace trelkctl
