/*
 * Parses and words the fault commands, leaving the faults themselves to the Simulator.
 * RunFaultCommand turns a split console line into a PullCable or PowerCycle call, and
 * ParseFaultPlan reads a planned fault from an option. Both take their times through
 * ParseMilliseconds, so the same limits hold for typed and planned faults.
 */
#include "sim/fault_console.h"

#include <charconv>

namespace trelk::sim {

namespace {
// A day: longer faults are typing mistakes, and the clock arithmetic stays far from overflow.
constexpr long long LONGEST_FAULT_MS = 24LL * 3600 * 1000;
// FaultCommandHelp spells this number out in its text, so the two must change together.
constexpr long long DEFAULT_POWER_OFF_MS = 1000;

std::optional<std::chrono::milliseconds> ParseMilliseconds(const std::string& text) {
    long long value = -1;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Comparing stop with end refuses trailing characters, so "500ms" fails as a whole instead of
    // counting as 500. The range is inclusive: 0 and 86400000 pass, 86400001 does not.
    if (text.empty() || error != std::errc() || stop != end || value < 0 || value > LONGEST_FAULT_MS)
        return std::nullopt;
    return std::chrono::milliseconds(value);
}

ConsoleReply Usage(const char* usage) { return {std::string("usage: ") + usage, false, false}; }

std::string Ms(std::chrono::milliseconds duration) { return std::to_string(duration.count()) + " ms"; }
}  // namespace

// An empty result means the line is no fault command and may be tried elsewhere; a fault command
// with bad arguments still returns a reply, its usage.
std::optional<ConsoleReply> RunFaultCommand(Simulator& simulator, const std::vector<std::string>& words) {
    if (words.empty()) return std::nullopt;
    const std::string& command = words[0];
    if (command == "cable-pull") {
        const auto duration = words.size() == 2 ? ParseMilliseconds(words[1]) : std::nullopt;
        if (!duration) return Usage("cable-pull <ms>   (0 puts the cable back)");
        simulator.PullCable(*duration);
        if (duration->count() == 0) return ConsoleReply{"cable back in"};
        return ConsoleReply{"cable pulled for " + Ms(*duration) + ": nothing in, nothing out"};
    }
    if (command == "power-cycle") {
        const auto offTime = words.size() == 1   ? std::optional(std::chrono::milliseconds(DEFAULT_POWER_OFF_MS))
                             : words.size() == 2 ? ParseMilliseconds(words[1])
                                                 : std::nullopt;
        // Tests whether a time was given properly, not its value, so "power-cycle 0" is carried
        // out.
        if (!offTime) return Usage("power-cycle [<ms>]");
        simulator.PowerCycle(*offTime);
        return ConsoleReply{"power off for " + Ms(*offTime) +
                            ": session, configuration, arm state and positions forgotten"};
    }
    return std::nullopt;
}

std::string FaultCommandHelp() {
    return "  cable-pull <ms>                    pull the network cable for that long (0 puts it back)\n"
           "  power-cycle [<ms>]                 power off for that long (default 1000): the controller\n"
           "                                     forgets its session and configuration and is disarmed\n";
}

// Each part but the last ends in two spaces as a separator, and the loop strips them when nothing
// follows. The line feed is added only to text that is not empty.
std::string DescribeFaults(const FaultState& faults) {
    std::string text;
    if (faults.cableBackIn.count() > 0) text += "cable: pulled, back in " + Ms(faults.cableBackIn) + "  ";
    if (faults.powerBackIn.count() > 0) text += "power: off, back in " + Ms(faults.powerBackIn) + "  ";
    if (faults.planned > 0) text += "faults planned after the next session opens: " + std::to_string(faults.planned);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text.empty() ? text : "\n" + text;
}

// Splits at the first colon: "2000:500" starts after 2000 ms and lasts 500 ms. In "1:2:3" the
// second part is "2:3", which ParseMilliseconds refuses.
std::optional<FaultPlan> ParseFaultPlan(FaultKind kind, const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    const auto after = ParseMilliseconds(text.substr(0, colon));
    const auto duration = ParseMilliseconds(text.substr(colon + 1));
    if (!after || !duration) return std::nullopt;
    return FaultPlan{kind, *after, *duration};
}

}  // namespace trelk::sim
