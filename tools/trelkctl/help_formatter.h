#pragma once
// --help pages laid out like manual pages: NAME, SYNOPSIS, DESCRIPTION, ARGUMENTS,
// OPTIONS, EXIT STATUS, EXAMPLES.
#include <CLI/CLI.hpp>

#include <string>

namespace trelkctl {

struct ManPage {
    std::string name;         // "trelkctl move"
    std::string summary;      // one line after the name
    std::string synopsis;     // one or more lines
    std::string description;  // paragraphs separated by empty lines; lines starting with a space stay as written
    std::string examples;     // lines shown as written
};

class ManPageFormatter : public CLI::Formatter {
public:
    explicit ManPageFormatter(ManPage page);
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
    std::string make_group(std::string group, bool isPositional, std::vector<const CLI::Option*> options) const override;
    std::string make_option_opts(const CLI::Option* option) const override;

private:
    ManPage page_;
};

// Wraps paragraphs to the page width below an indentation.
std::string WrapParagraphs(const std::string& text, std::size_t indent, std::size_t width = 79);

// The exit status section shared by every page.
const std::string& ExitStatusText();

}  // namespace trelkctl
