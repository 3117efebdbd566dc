/*
 * Puts one console in front of a group of controllers. Run answers help and "controller" lines
 * itself and passes other lines to RunConsoleCommand for the controller at chosen_, which is kept
 * from one line to the next. Users count controllers from 1, while chosen_ and the group count
 * from 0.
 */
#include "sim/group_console.h"

#include <cctype>
#include <cstdio>
#include <sstream>
#include <vector>

namespace trelk::sim {

namespace {
std::vector<std::string> Words(const std::string& line) {
    std::istringstream stream(line);
    std::vector<std::string> words;
    for (std::string word; stream >> word;) words.push_back(word);
    return words;
}

// Lowers only the typed word, so `wanted` must already be in lower case. The cast is needed
// because tolower is undefined for negative char values.
bool IsWord(const std::string& word, const char* wanted) {
    if (word.size() != std::char_traits<char>::length(wanted)) return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(word[i])) != wanted[i]) return false;
    return true;
}
}  // namespace

std::string GroupConsole::Describe(std::size_t index) const {
    char text[120];
    std::snprintf(text, sizeof text, "controller %zu: %s, serial %08X", index + 1, group_.OptionsOf(index).address.c_str(),
                  group_.OptionsOf(index).identity.serial);
    return text;
}

std::string GroupConsole::Help() const {
    std::string help = ConsoleHelp();
    if (group_.Size() > 1)
        help += "\n  controller [<n> [<command>]]       list the controllers, choose the one that commands act on,\n"
                "                                     or run one command on controller n";
    return help;
}

ConsoleReply GroupConsole::Run(const std::string& line) {
    const std::vector<std::string> words = Words(line);
    // A blank line gives an empty reply, and the code below can rely on words[0].
    if (words.empty()) return {};
    if (IsWord(words[0], "help") || words[0] == "?") return {Help()};
    if (!IsWord(words[0], "controller")) {
        ConsoleReply reply = RunConsoleCommand(group_[chosen_], line);
        if (IsWord(words[0], "status") && group_.Size() > 1) reply.text = Describe(chosen_) + "\n" + reply.text;
        return reply;
    }
    if (words.size() == 1) {
        std::string list;
        for (std::size_t i = 0; i < group_.Size(); ++i)
            list += (i > 0 ? "\n" : "") + Describe(i) + (i == chosen_ ? "  (commands act on it)" : "");
        return {list};
    }
    std::size_t number = 0;
    try {
        std::size_t used = 0;
        number = std::stoul(words[1], &used);
        // stoul stops at the first character it cannot use, so "2x" would pass as 2 without this
        // check. Bad input becomes 0, which the range test below refuses; "-1" wraps to a huge
        // number and fails there too.
        if (used != words[1].size()) number = 0;
    } catch (...) {
        number = 0;
    }
    if (number < 1 || number > group_.Size())
        return {"usage: controller [<1-" + std::to_string(group_.Size()) + "> [<command>]]", false, false};
    const std::size_t index = number - 1;
    if (words.size() == 2) {
        // Only this form, a number with no command after it, changes the choice.
        chosen_ = index;
        return {"commands act on " + Describe(index)};
    }
    // The rest of the line, as typed, is the command for that controller alone.
    std::string rest = line.substr(line.find(words[1]) + words[1].size());
    // Uses index and leaves chosen_ alone. For "controller 2 status" the rest is " status"; the
    // search finds the right place because the word "controller" holds no digits.
    ConsoleReply reply = RunConsoleCommand(group_[index], rest);
    // A table goes under a line naming the controller; one line is marked in front.
    if (reply.text.find('\n') != std::string::npos) {
        reply.text = Describe(index) + "\n" + reply.text;
    } else if (!reply.text.empty()) {
        // Marks a single line as "[2] ..."; a reply without text stays empty.
        reply.text = "[" + std::to_string(number) + "] " + reply.text;
    }
    return reply;
}

}  // namespace trelk::sim
