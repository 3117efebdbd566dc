/*
 * Turns one typed line into an action on the simulator and a reply text. The line is split into
 * lower-case words, the first word picks the command, and the rest are checked before the
 * simulator is touched, so a mistyped command gives its usage line and changes nothing. Words that
 * match no command here are offered to the fault commands before being called unknown. The state
 * table is decoded mostly from the simulator's status image, the rest being asked of the simulator
 * directly.
 */
#include "sim/console_commands.h"

#include <cctype>
#include <cstdio>
#include <sstream>
#include <vector>

#include "sim/fault_console.h"
#include "sim/protocol.h"
#include "sim/wire.h"

namespace trelk::sim {

namespace {
// The position of a letter is its axis number: X is 0, C is 5, E is 7. Both conversions index up
// to protocol::AXES, so the string needs at least that many letters.
constexpr char AXIS_LETTERS[] = "XYZABCDE";

// Splits at white space and folds to lower case, so commands can be compared with lower-case
// literals. A blank line gives no words. The cast to unsigned char is needed because tolower is
// undefined for negative characters.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) {
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        words.push_back(word);
    }
    return words;
}

// "on" / "off" (also 1 / 0); false when it is neither.
bool ParseSwitch(const std::string& word, bool& on) {
    if (word == "on" || word == "1") {
        on = true;
        return true;
    }
    if (word == "off" || word == "0") {
        on = false;
        return true;
    }
    return false;
}

// The whole word must be a number: for "12x" stoll stops after 2 of 3 characters and the result is
// false, though value already holds 12. Words without digits, or too large for long long, throw
// and are false too.
bool ParseInteger(const std::string& word, long long& value, int base = 10) {
    if (word.empty()) return false;
    std::size_t used = 0;
    try {
        value = std::stoll(word, &used, base);
    } catch (...) {
        return false;
    }
    return used == word.size();
}

// Takes hexadecimal with or without 0x: "0x1f" and "1f" both give 31. Parsing in 64 bits lets
// 0xFFFFFFFF through and still shows when a value is too large. The output is written only on
// success.
bool ParseHexWord(const std::string& word, std::uint32_t& value) {
    long long parsed = 0;
    const std::string digits = word.rfind("0x", 0) == 0 ? word.substr(2) : word;
    if (!ParseInteger(digits, parsed, 16) || parsed < 0 || parsed > 0xFFFFFFFFLL) return false;
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

ConsoleReply Usage(const char* usage) { return {std::string("usage: ") + usage, false, false}; }

// Longer results are cut to 159 characters, so the state table is formatted a line at a time.
// Strings must be passed as C strings, since the values go straight to snprintf.
std::string Format(const char* format, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}
}  // namespace

// Accepts either case, as the console's words arrive in lower case: "c" and "5" both give axis 5.
// Anything longer than one character, such as "10", is refused.
int ParseAxis(const std::string& text) {
    if (text.size() != 1) return -1;
    const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    for (int axis = 0; axis < protocol::AXES; ++axis)
        if (AXIS_LETTERS[axis] == c || '0' + axis == c) return axis;
    return -1;
}

char AxisLetter(int axis) { return axis >= 0 && axis < protocol::AXES ? AXIS_LETTERS[axis] : '?'; }

std::string ConsoleHelp() {
    return "commands (axes X Y Z A B C D E or 0-7):\n"
           "  estop [on|off]                     press (default) or release the E-stop\n"
           "  limit <axis> low|high on|off       a limit switch\n"
           "  home-switch <axis> on|off          the home switch\n"
           "  input <0-63> on|off                a digital input (0-31 low word, 32-63 high word)\n"
           "  follow-error <axis> <counts>       the following error (beyond MaxError_F it disarms)\n"
           "  disarm [<status-flags> [<fault-flags>]]  the controller disarms by itself (hex reasons)\n"
           "  status                             the state the status replies report\n" +
           FaultCommandHelp() +
           "  help                               this text\n"
           "  quit                               stop the simulator";
}

// A blank line or one starting with # does nothing and still counts as understood. Words never
// yields an empty word, so reading the first character is within bounds.
ConsoleReply RunConsoleCommand(Simulator& simulator, const std::string& line) {
    const std::vector<std::string> words = Words(line);
    if (words.empty() || words[0][0] == '#') return {};
    const std::string& command = words[0];
    const std::size_t count = words.size();
    bool on = true;

    if (command == "help" || command == "?") return {ConsoleHelp()};
    if (command == "quit" || command == "exit") return {"", true, true};
    if (command == "status") return {DescribeState(simulator)};
    if (command == "estop") {
        // With no argument the switch keeps its initial true, so a bare "estop" presses it.
        if (count > 2 || (count == 2 && !ParseSwitch(words[1], on))) return Usage("estop [on|off]");
        simulator.SetEStop(on);
        return {on ? "E-stop pressed" : "E-stop released"};
    }
    if (command == "limit") {
        // A wrong word count leaves the axis at -1, and the test below then stops before it reads
        // words that are not there.
        const int axis = count == 4 ? ParseAxis(words[1]) : -1;
        const bool side = count == 4 && (words[2] == "low" || words[2] == "high");
        if (axis < 0 || !side || !ParseSwitch(words[3], on)) return Usage("limit <axis> low|high on|off");
        simulator.SetLimitSwitch(axis, words[2] == "low", on);
        return {Format("%c %s limit switch %s", AxisLetter(axis), words[2].c_str(), on ? "active" : "released")};
    }
    if (command == "home-switch") {
        const int axis = count == 3 ? ParseAxis(words[1]) : -1;
        if (axis < 0 || !ParseSwitch(words[2], on)) return Usage("home-switch <axis> on|off");
        simulator.SetHomeSwitch(axis, on);
        return {Format("%c home switch %s", AxisLetter(axis), on ? "active" : "released")};
    }
    if (command == "input") {
        long long input = -1;
        if (count != 3 || !ParseInteger(words[1], input) || input < 0 || input > 63 || !ParseSwitch(words[2], on))
            return Usage("input <0-63> on|off");
        simulator.SetDigitalInput(static_cast<int>(input), on);
        return {Format("input %lld %s", input, on ? "on" : "off")};
    }
    if (command == "follow-error") {
        const int axis = count == 3 ? ParseAxis(words[1]) : -1;
        long long counts = 0;
        // The range is checked in 64 bits before the value is narrowed to 32, so a large number is
        // refused instead of wrapping.
        if (axis < 0 || !ParseInteger(words[2], counts) || counts < INT32_MIN || counts > INT32_MAX)
            return Usage("follow-error <axis> <counts>");
        // Noted before the change, so the reply speaks of disarming only when this very command
        // caused it, not when the controller was disarmed already.
        const bool wasArmed = simulator.Armed();
        simulator.SetFollowError(axis, static_cast<std::int32_t>(counts));
        std::string text = Format("%c following error %lld counts", AxisLetter(axis), counts);
        if (wasArmed && !simulator.Armed()) text += ": beyond the limit, disarmed";
        return {text};
    }
    if (command == "disarm") {
        std::uint32_t statusFlags = 0, faultFlags = 0;
        // Omitted reasons stay 0. The words are read as hexadecimal even without a prefix: "disarm
        // 10" passes status flags 0x10, which is 16.
        if (count > 3 || (count >= 2 && !ParseHexWord(words[1], statusFlags)) ||
            (count == 3 && !ParseHexWord(words[2], faultFlags)))
            return Usage("disarm [<status-flags> [<fault-flags>]]");
        simulator.ControllerDisarm(statusFlags, faultFlags);
        return {Format("disarmed (status flags 0x%08X, fault flags 0x%08X)", statusFlags, faultFlags)};
    }
    if (std::optional<ConsoleReply> reply = RunFaultCommand(simulator, words)) return *reply;
    return {"unknown command '" + command + "' (help lists them)", false, false};
}

std::string DescribeState(const Simulator& simulator) {
    namespace layout = protocol::status_reply;
    // One image serves the whole table, so the flags and the axis values belong to the same
    // moment.
    const std::vector<std::uint8_t> image = simulator.StatusImage();
    const std::uint32_t statusFlags = wire::LoadU32(image, layout::STATUS_FLAGS);
    const std::uint32_t faultFlags = wire::LoadU32(image, layout::FAULT_FLAGS);
    const std::uint16_t homeFlags = wire::LoadU16(image, layout::HOME_FLAGS);
    std::string text;
    text += Format("armed: %s  session: 0x%08X (cycle %u ms)  E-stop: %s  DAC: %.2f V\n",
                   wire::LoadU16(image, layout::ARMED) ? "yes" : "no", simulator.SessionId(), simulator.CyclePeriod(),
                   simulator.EStop() ? "pressed" : "released", static_cast<double>(simulator.DacVolts()));
    text += Format("status flags: 0x%08X  fault flags: 0x%08X  outputs: 0x%08X  inputs: 0x%08X 0x%08X\n", statusFlags,
                   faultFlags, wire::LoadU32(image, layout::OUTPUTS), wire::LoadU32(image, layout::INPUTS_LOW),
                   wire::LoadU32(image, layout::INPUTS_HIGH));
    text += "axis    position  moving  home   sequence  follow  limits";
    for (int axis = 0; axis < protocol::AXES; ++axis) {
        // The per-axis values are 32-bit and lie one after another: axis 3 is 12 bytes past the
        // first.
        const std::size_t slot = static_cast<std::size_t>(axis) * 4;
        // The flags take one bit per axis, in axis order upward from the bit of axis 0.
        const bool low = faultFlags & (protocol::fault_flag::LIMIT_LOW_MOTOR0 << axis);
        const bool high = faultFlags & (protocol::fault_flag::LIMIT_HIGH_MOTOR0 << axis);
        text += Format("\n%c    %11d  %-6s  %-5s  %8d  %6d  %s", AxisLetter(axis),
                       wire::LoadI32(image, layout::POSITION + slot),
                       (statusFlags & (protocol::status_flag::MOTION_AXIS0 << axis)) ? "yes" : "no",
                       (homeFlags & (protocol::HOME_FOUND_AXIS0 << axis)) ? "found" : "-",
                       wire::LoadI32(image, layout::SEQUENCE_ID + slot), wire::LoadI32(image, layout::FOLLOW_ERROR + slot),
                       low && high ? "low high" : low ? "low" : high ? "high" : "-");
    }
    return text + DescribeFaults(simulator.Faults());
}

}  // namespace trelk::sim
