/*
 * Answers questions about one controller by reading fields of its ControllerState. Most queries
 * run the same steps: link check, argument check, then the write through the caller's pointer. An
 * offline link is therefore reported ahead of a bad argument, and on an error the caller's
 * variable usually keeps its old content; IsArmed and GetSerial store a default first instead.
 * IsOnline and GetLinkStatistics answer without a link too. No function here takes a lock or tests
 * the result pointer for null.
 */
#include "status/status_queries.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "base/controller_state.h"
#include "base/millisecond_clock.h"
#include "link/link_statistics.h"

namespace trelk {

namespace {
// Ports are numbered 11 to 14 by the caller; subtracting the first gives the index 0 to 3 used for
// the bit positions.
constexpr std::uint32_t FIRST_IO_PORT = 11;
constexpr std::uint32_t LAST_IO_PORT = 14;

std::uint8_t Flag(bool on) { return on ? 1 : 0; }
// bit must stay below 32, as a wider shift is undefined; callers check their range first.
bool IsBitSet(std::uint32_t word, unsigned bit) { return ((word >> bit) & 1u) != 0; }
bool AxisInRange(std::uint32_t axis) { return axis < static_cast<std::uint32_t>(AXIS_COUNT); }
bool PortInRange(std::uint32_t port) { return port >= FIRST_IO_PORT && port <= LAST_IO_PORT; }
}  // namespace

ResultCode IsOnline(const ControllerState& state, std::uint8_t* value) {
    *value = Flag(state.link.online);
    return RESULT_OK;
}

ResultCode IsArmed(const ControllerState& state, std::uint8_t* value) {
    *value = 0;
    if (!state.link.online) return RESULT_OFFLINE;
    *value = Flag(state.status.image.armed != 0);
    return RESULT_OK;
}

// text needs room for 9 bytes: eight digits and the NUL. Digits are lower case without leading
// zeros, so 00A1B2C3 gives "a1b2c3"; offline the text is "0".
ResultCode GetSerial(const ControllerState& state, char* text) {
    text[0] = '0';
    text[1] = '\0';
    if (!state.link.online) return RESULT_OFFLINE;
    std::snprintf(text, 9, "%x", state.link.serialNumber);
    return RESULT_OK;
}

ResultCode GetFollowError(const ControllerState& state, std::uint32_t axis, double* value) {
    if (!state.link.online) return RESULT_OFFLINE;
    if (!AxisInRange(axis)) return RESULT_INVALID_ARGUMENT;
    *value = static_cast<double>(state.status.image.followError[axis]);
    return RESULT_OK;
}

// Returns eight neighbouring flag bits as one mask, moved down to bit 0.
ResultCode GetFollowErrorBits(const ControllerState& state, std::int32_t* value) {
    if (!state.link.online) return RESULT_OFFLINE;
    *value = static_cast<std::int32_t>((state.status.image.statusFlags >> STATUS_FOLLOW_ERROR_SHIFT) & 0xFFu);
    return RESULT_OK;
}

ResultCode IsHomeFound(const ControllerState& state, std::uint32_t axis, std::uint8_t* value) {
    if (!state.link.online) return RESULT_OFFLINE;
    if (!AxisInRange(axis)) return RESULT_INVALID_ARGUMENT;
    *value = Flag(IsBitSet(state.status.image.homeFlags, HOME_FOUND_SHIFT + axis));
    return RESULT_OK;
}

// Reads movingBits, a different word from the status flags that IsMotionDone tests.
ResultCode IsMoving(const ControllerState& state, std::uint32_t axis, std::uint8_t* value) {
    if (!state.link.online) return RESULT_OFFLINE;
    if (!AxisInRange(axis)) return RESULT_INVALID_ARGUMENT;
    *value = Flag(IsBitSet(state.status.movingBits, axis));
    return RESULT_OK;
}

ResultCode GetAxisPosition(ControllerState& state, std::uint32_t axis, double* value) {
    if (!state.link.online) return RESULT_OFFLINE;
    if (!AxisInRange(axis)) return RESULT_INVALID_ARGUMENT;
    // The divisor comes through MendCountsPerUnit, not straight from the configuration. At 1000
    // counts per unit, position 5000 gives 5.0.
    const float countsPerUnit = MendCountsPerUnit(state.config.axisConfig[axis]);
    *value = static_cast<double>(state.status.image.position[axis]) / static_cast<double>(countsPerUnit);
    return RESULT_OK;
}

ResultCode IsMotionDone(const ControllerState& state, std::int32_t axis, std::int32_t sequenceId, std::uint8_t* value) {
    if (!state.link.online) return RESULT_OFFLINE;
    const std::uint32_t flags = state.status.image.statusFlags;
    // -1 asks about all eight motion bits at once, and sequenceId is then ignored. Other negative
    // values are refused below.
    if (axis == -1) {
        *value = Flag(((flags >> STATUS_MOTION_SHIFT) & 0xFFu) == 0);
        return RESULT_OK;
    }
    if (axis < 0 || axis >= AXIS_COUNT) return RESULT_INVALID_ARGUMENT;
    // Idle alone is not enough: the sequence number must match too. An idle axis reporting 7
    // answers 0 when asked about 8.
    const bool idle = !IsBitSet(flags, STATUS_MOTION_SHIFT + static_cast<unsigned>(axis));
    *value = Flag(idle && state.status.image.sequenceId[axis] == sequenceId);
    return RESULT_OK;
}

ResultCode GetMotionSequenceID(const ControllerState& state, std::uint32_t axis, std::int32_t* value) {
    if (!state.link.online) return RESULT_OFFLINE;
    if (!AxisInRange(axis)) return RESULT_INVALID_ARGUMENT;
    *value = state.status.image.sequenceId[axis];
    return RESULT_OK;
}

ResultCode GetEncoderCounts(const ControllerState& state, std::uint32_t channel, std::int32_t* value) {
    if (!state.link.online) return RESULT_OFFLINE;
    if (channel >= static_cast<std::uint32_t>(ENCODER_CHANNEL_COUNT)) return RESULT_INVALID_ARGUMENT;
    *value = state.status.image.encoderCount[channel];
    return RESULT_OK;
}

ResultCode GetDigitalInput(const ControllerState& state, std::uint32_t port, std::uint32_t bit, std::uint8_t* value) {
    if (!state.link.online) return RESULT_OFFLINE;
    if (bit > 15 || !PortInRange(port)) return RESULT_INVALID_ARGUMENT;
    // Two 16-bit ports share each word: 11 and 12 the low one, 13 and 14 the high one. Port 12 bit
    // 3 is bit 19 of the low word; port 13 bit 3 is bit 3 of the high word.
    const bool lowWord = port <= 12;
    const std::uint32_t word = lowWord ? state.status.image.digitalInputsLow : state.status.image.digitalInputsHigh;
    const unsigned shift = ((port - FIRST_IO_PORT) % 2) * 16 + bit;
    *value = Flag(IsBitSet(word, shift));
    return RESULT_OK;
}

ResultCode GetDigitalOutput(const ControllerState& state, std::uint32_t port, std::uint32_t bit, std::uint8_t* value) {
    if (!state.link.online) return RESULT_OFFLINE;
    // Outputs have 8 bits per port, all in one word: port 14 bit 7 is 3 * 8 + 7 = 31, the top bit.
    if (bit > 7 || !PortInRange(port)) return RESULT_INVALID_ARGUMENT;
    *value = Flag(IsBitSet(state.status.image.digitalOutputs, (port - FIRST_IO_PORT) * 8 + bit));
    return RESULT_OK;
}

ResultCode GetLinkStatistics(const ControllerState& state, TRELKLinkStatistics* statistics) {
    // The caller's struct may lie at any address (inside a packed record, say): it is
    // read and written byte for byte, never as an aligned struct.
    unsigned char* const caller = reinterpret_cast<unsigned char*>(statistics);
    // The caller must fill in size before the call, as it limits how much is written back.
    std::uint32_t offered = 0;
    std::memcpy(&offered, caller + offsetof(TRELKLinkStatistics, size), sizeof offered);
    if (offered < LINK_STATISTICS_FIRST_SIZE) return RESULT_INVALID_ARGUMENT;
    TRELKLinkStatistics report = ReportLinkStatistics(state.link.statistics, MicrosecondClock(state.counterFrequency));
    // Every member is a 32-bit word: a size between two members gets the whole ones only.
    const std::uint32_t written =
        std::min<std::uint32_t>(offered, sizeof report) / sizeof(std::uint32_t) * sizeof(std::uint32_t);
    // Tells the caller how many bytes are valid. An offered size of 30 comes back as 28 if the
    // report is at least that long.
    report.size = written;
    std::memcpy(caller, &report, written);
    return RESULT_OK;
}

}  // namespace trelk
