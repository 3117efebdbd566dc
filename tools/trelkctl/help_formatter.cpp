/*
 * Builds a whole help page as one string in the fixed order of a manual page. make_help writes the
 * prose sections itself and leaves the option lists to the CLI11 base class, whose
 * make_positionals and make_groups call back into make_group here, which in turn asks
 * make_option_opts for the type shown after a name. Two helpers shape the text: Indented keeps
 * lines as they are, WrapParagraphs refills them to the page width.
 */
#include "tools/trelkctl/help_formatter.h"

#include <cctype>
#include <sstream>

namespace trelkctl {

namespace {
constexpr std::size_t SECTION_INDENT = 7;
// Column where descriptions start, counted from the left edge, so the section indent is already
// part of it.
constexpr std::size_t OPTION_COLUMN = 32;

// Empty lines stay free of trailing spaces, a last line without a newline gains one, and empty
// text gives an empty result.
std::string Indented(const std::string& lines, std::size_t indent) {
    std::istringstream in(lines);
    std::string line;
    std::string out;
    while (std::getline(in, line)) out += (line.empty() ? "" : std::string(indent, ' ') + line) + "\n";
    return out;
}

std::string Upper(std::string text) {
    // toupper is undefined for negative values, which a plain char above 127 can be, hence the
    // unsigned char step.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}
}  // namespace

// Neighbouring input lines are joined and refilled as one paragraph. The width includes the
// indent: 7 and 79 leave 72 characters for text. A word longer than that is not split and gets a
// line of its own.
std::string WrapParagraphs(const std::string& text, std::size_t indent, std::size_t width) {
    std::istringstream in(text);
    std::string line;
    std::string out;
    std::string current;  // words of the paragraph line being filled
    auto flush = [&] {
        if (!current.empty()) out += std::string(indent, ' ') + current + "\n";
        current.clear();
    };
    while (std::getline(in, line)) {
        if (line.empty()) {
            flush();
            out += "\n";
            continue;
        }
        if (line.front() == ' ') {  // preformatted: tables and examples
            // The words gathered so far must go out first, or they would appear below the table.
            // The line itself is never wrapped, and its own leading spaces are added to the
            // indent.
            flush();
            out += std::string(indent, ' ') + line + "\n";
            continue;
        }
        std::istringstream words(line);
        std::string word;
        while (words >> word) {
            // The 1 is the space before the word. With indent 7 and 66 characters gathered, a word
            // of 5 ends exactly at 79 and stays; a word of 6 starts the next line.
            if (!current.empty() && indent + current.size() + 1 + word.size() > width) flush();
            current += (current.empty() ? "" : " ") + word;
        }
    }
    // The last paragraph has no empty line after it to push it out.
    flush();
    return out;
}

const std::string& ExitStatusText() {
    // Passed through WrapParagraphs by make_help: the opening sentences are refilled, while every
    // line of the table must start with a space to keep its columns.
    static const std::string text =
        "0 when every command succeeded. Otherwise the result code of the library call that failed, and the "
        "session ends there (motion is cancelled, the drives are disarmed and the controller is disconnected):\n"
        "   1  RESULT_OFFLINE           no controller found, or the link was lost\n"
        "   2  RESULT_WRONG_ARM_STATE   motion while disarmed\n"
        "   3  RESULT_INVALID_ARGUMENT  an argument the library refused\n"
        "   4  RESULT_CONTROLLER_ERROR  the controller refused, or disarmed by itself\n"
        "   5  RESULT_NO_RESPONSE       no acknowledgement, or the status did not show the\n"
        "                               result in time\n"
        "   6  RESULT_SESSION_MISMATCH  the controller answered for another session\n"
        "   7  RESULT_CONFIG_ERROR      configuration file unusable or not downloaded\n"
        "   8  RESULT_INTERNAL_ERROR    the library failed inside itself (out of memory)\n"
        "  10  a move ended short of its target: the controller stopped it (at a soft\n"
        "                               limit of the configuration, or for a reason named)\n"
        "  64  the command line or the script is wrong; nothing was sent\n"
        "  65  check-config found something to report in the configuration file\n"
        "  74  the output could not be written (the reader of a pipe went away):\n"
        "                               motion cancelled, drives disarmed, controller\n"
        "                               disconnected\n"
        " 130  interrupted (Ctrl-C, hang-up or termination): motion cancelled,\n"
        "                               drives disarmed, controller disconnected\n";
    return text;
}

ManPageFormatter::ManPageFormatter(ManPage page) : page_(std::move(page)) {
    // The base class hands this label to make_group as the group name for positionals.
    label("Positionals", "ARGUMENTS");
    column_width(OPTION_COLUMN);
}

// The name and mode passed in are ignored: the page's own name is printed, and the groups are
// always laid out in Normal mode.
std::string ManPageFormatter::make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const {
    std::string out;
    out += "NAME\n" + WrapParagraphs(page_.name + " - " + page_.summary, SECTION_INDENT) + "\n";
    out += "SYNOPSIS\n" + Indented(page_.synopsis, SECTION_INDENT) + "\n";
    // No empty line is added here, unlike the two sections above, because each section that
    // follows starts with its own newline.
    out += "DESCRIPTION\n" + WrapParagraphs(page_.description, SECTION_INDENT);
    out += make_positionals(app);
    out += make_groups(app, CLI::AppFormatMode::Normal);
    out += "\nEXIT STATUS\n" + WrapParagraphs(ExitStatusText(), SECTION_INDENT);
    if (!page_.examples.empty()) out += "\nEXAMPLES\n" + Indented(page_.examples, SECTION_INDENT);
    return out;
}

std::string ManPageFormatter::make_group(std::string group, bool isPositional,
                                         std::vector<const CLI::Option*> options) const {
    std::ostringstream out;
    out << "\n" << Upper(group) << "\n";
    for (const CLI::Option* option : options) {
        std::string name = std::string(SECTION_INDENT, ' ') + make_option_name(option, isPositional) +
                           make_option_opts(option);
        std::string description = make_option_desc(option);
        // At least two spaces must separate name and description. A name of 30 characters, indent
        // included, still fits beside its description; one of 31 gets its own line and the
        // description starts below it.
        if (name.size() + 2 > OPTION_COLUMN) {
            out << name << "\n" << std::string(OPTION_COLUMN, ' ');
        } else {
            out << name << std::string(OPTION_COLUMN - name.size(), ' ');
        }
        // Continuation lines of a long description line up under its first line.
        std::string wrapped = WrapParagraphs(description, OPTION_COLUMN);
        // The first wrapped line brings 32 spaces of indent, but the output already stands at that
        // column, so they are cut off. An empty description wraps to nothing and only ends the
        // line.
        out << (wrapped.size() > OPTION_COLUMN ? wrapped.substr(OPTION_COLUMN) : "\n");
    }
    return out.str();
}

std::string ManPageFormatter::make_option_opts(const CLI::Option* option) const {
    // The type name only: defaults are stated in the descriptions, in the system's units.
    // Positionals are named by their own name; validators are described in the text.
    if (option->get_type_size() == 0 || option->get_positional()) return "";
    const std::string type = option->get_type_name();
    // CLI11 appends validator names after a colon, so "INT:RANGE" becomes " INT". Without a colon,
    // find returns npos and substr keeps the whole name.
    return " " + type.substr(0, type.find(':'));
}

}  // namespace trelkctl
