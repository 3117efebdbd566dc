/*
 * Turns a received datagram and the answer to it into one line of text each. DescribeCommand picks
 * its wording from the command code and loads the values at the offsets named in the protocol
 * namespace. DescribeAnswer goes by the code of the reply and takes the words for a refusal from
 * ErrorName. The functions keep no state between calls, so they can be called in any order.
 */
#include "sim/datagram_text.h"

#include <cstdio>

#include "sim/console_commands.h"
#include "sim/error_codes.h"
#include "sim/protocol.h"
#include "sim/wire.h"

namespace trelk::sim {

namespace {
namespace p = protocol;

// Cuts the text at 199 characters, since snprintf keeps the last byte for the terminator. The
// format is a run-time parameter, so each caller must match its conversions to the argument types
// itself; a std::string has to go in as c_str().
std::string Format(const char* format, auto... values) {
    char text[200];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

double F(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return static_cast<double>(wire::LoadF32(bytes, offset));
}

// The range test comes before the cast, so AxisLetter gets either an index below AXES or -1,
// however large the number in the datagram is.
char Axis(std::uint32_t axis) { return AxisLetter(axis < p::AXES ? static_cast<int>(axis) : -1); }
}  // namespace

std::string ErrorName(std::uint32_t errorCode) {
    switch (errorCode) {
    case error::NOT_ARMED: return "not armed";
    case error::BAD_AXIS: return "no such axis";
    case error::SOFT_LIMIT: return "soft limit";
    case error::LIMIT_SWITCH: return "limit switch active";
    case error::BAD_MOTION_PARAMETER: return "bad speed, acceleration or position";
    case error::BAD_MOVE_TYPE: return "bad move type";
    case error::BAD_HOMING_MODE: return "bad homing mode";
    case error::ON_HOME_SWITCH: return "already on the home switch";
    case error::AXIS_BUSY: return "axis busy";
    case error::ESTOP_ACTIVE: return "E-stop active";
    case error::SESSION: return "no such session";
    case error::ARMED: return "armed";
    case error::BAD_LENGTH: return "wrong datagram length";
    case error::BAD_ARGUMENT: return "bad argument";
    case error::DAC_RANGE: return "DAC voltage outside 0-10 V";
    // The empty name makes DescribeAnswer print the bare number, e.g. "refused: error 999".
    default: return "";
    }
}

// Words the request as it was sent, valid or not; whether it was accepted shows only in
// DescribeAnswer.
std::string DescribeCommand(const Datagram& datagram) {
    const auto& b = datagram.bytes;
    const std::uint32_t code = datagram.code();
    // Must stay ahead of the field loads below, so that a datagram not marked understood is
    // described by its size and code alone.
    if (!datagram.understood) return Format("not understood: %zu bytes, code 0x%X", b.size(), code);
    // Discovery is recognised by the port it arrived on, so this test comes before the code is
    // looked at.
    if (datagram.localPort == p::DISCOVERY_PORT) return "discovery request";
    switch (code) {
    case p::code::SESSION: {
        const std::uint32_t id = wire::LoadU32(b, p::session_request::SESSION_ID);
        // Session id 0 closes the session, and the cycle period is then not printed.
        if (id == 0) return "session close";
        return Format("session open 0x%08X, cycle %u ms", id, wire::LoadU32(b, p::session_request::CYCLE_PERIOD));
    }
    case p::code::STATUS: return Format("status request, outputs 0x%08X", wire::LoadU32(b, p::status_request::OUTPUTS));
    case p::code::ARM:
        // Only 0 reads as disarm. A word such as 2 is still described as an arm request, although
        // the controller has an error code for it.
        if (wire::LoadU16(b, p::arm_request::ARM) == 0) return "disarm";
        return Format("arm, session 0x%08X, parameter %u", wire::LoadU32(b, p::arm_request::SESSION_ID),
                      wire::LoadU16(b, p::arm_request::PARAMETER));
    case p::code::MOVE: {
        namespace m = p::move_request;
        const std::uint16_t type = wire::LoadU16(b, m::MOVE_TYPE);
        // A move type that is neither absolute nor relative prints as "type ?", so a malformed
        // request still gives a full line with its numbers.
        return Format("move %c %s %g at %g/s, %g/s^2, id %d", Axis(wire::LoadU16(b, m::AXIS)),
                      type == m::ABSOLUTE ? "absolute" : type == m::RELATIVE ? "relative" : "type ?", F(b, m::POSITION),
                      F(b, m::SPEED), F(b, m::ACCELERATION), wire::LoadI32(b, m::SEQUENCE_ID));
    }
    // Both codes are read with the same layout; the option variant differs only in the suffix.
    case p::code::CANCEL:
    case p::code::CANCEL_OPTION:
        return Format("cancel %c%s", Axis(wire::LoadU32(b, p::cancel_request::AXIS)),
                      code == p::code::CANCEL_OPTION ? " (option)" : "");
    case p::code::HOMING: {
        namespace h = p::homing_request;
        return Format("homing %c, mode %u, home at %g, %g/s, %g/s^2", Axis(wire::LoadU8(b, h::AXIS)),
                      wire::LoadU32(b, h::MODE), F(b, h::POSITION), F(b, h::SPEED), F(b, h::ACCELERATION));
    }
    case p::code::HOME_IN_PLACE:
        return Format("home in place %c at %g", Axis(wire::LoadU32(b, p::home_in_place_request::AXIS)),
                      F(b, p::home_in_place_request::POSITION));
    case p::code::DAC: return Format("DAC %.3f V", F(b, p::dac_request::VOLTS));
    case p::code::AXIS_CONFIG: return Format("axis configuration %c", Axis(wire::LoadU16(b, p::axis_config_request::AXIS)));
    case p::code::PID_CONFIG:
        return Format("servo filter configuration %c", Axis(wire::LoadU16(b, p::pid_config_request::AXIS)));
    case p::code::IO_CONFIG: return "I/O configuration";
    default: break;
    }
    // These commands carry their target in the code itself: CLEAR_POSITION + 2 means axis index 2.
    // Testing the lower bound first keeps the unsigned subtraction from wrapping.
    if (code >= p::code::CLEAR_POSITION && code < p::code::CLEAR_POSITION + p::AXES)
        return Format("clear position %c", Axis(code - p::code::CLEAR_POSITION));
    if (code >= p::code::CLEAR_ENCODER && code < p::code::CLEAR_ENCODER + p::ENCODER_CHANNELS)
        return Format("clear encoder channel %u", code - p::code::CLEAR_ENCODER);
    return Format("code 0x%X, %zu bytes", code, b.size());
}

std::string DescribeAnswer(const Datagram& datagram, const std::vector<std::uint8_t>* answer) {
    // A null pointer means that nothing was sent back; the understood flag then tells a command
    // left unanswered from a datagram that was ignored.
    if (!answer) return datagram.understood ? "no answer" : "ignored";
    const std::uint32_t code = wire::LoadU32(*answer, p::CODE_OFFSET);
    if (code == p::status_reply::REPLY_CODE) return Format("status reply, %zu bytes", answer->size());
    if (code == p::status_reply::FIRMWARE_REFUSED) return "firmware refused";
    if (code == p::discovery_reply::REPLY_CODE) return "device information";
    // All the flag bits must be set for a refusal, and the other bits of the code do not matter.
    // Error 108 becomes "refused: error 108 (axis busy)". The special reply codes above are
    // compared whole, before this test.
    if ((code & p::REFUSED_FLAGS) == p::REFUSED_FLAGS) {
        const std::uint32_t error = wire::LoadU32(*answer, p::ack::ERROR_CODE);
        const std::string name = ErrorName(error);
        return name.empty() ? Format("refused: error %u", error) : Format("refused: error %u (%s)", error, name.c_str());
    }
    return "acknowledged";
}

}  // namespace trelk::sim
