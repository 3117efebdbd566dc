#pragma once
// Checks of numeric command-line values that say what is wrong with the text before
// any range is tested: "'abc' is not a number", not "abc not in range".
#include <CLI/CLI.hpp>

#include <charconv>
#include <string>

namespace trelkctl {

inline bool IsWholeNumber(const std::string& text) {
    long long value = 0;
    const char* begin = text.data() + (!text.empty() && text.front() == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

inline bool IsNumber(const std::string& text) {
    double value = 0.0;
    const char* begin = text.data() + (!text.empty() && text.front() == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

inline const CLI::Validator WHOLE_NUMBER(
    [](std::string& text) { return IsWholeNumber(text) ? std::string() : "'" + text + "' is not a whole number"; },
    "");

inline const CLI::Validator NUMBER(
    [](std::string& text) { return IsNumber(text) ? std::string() : "'" + text + "' is not a number"; }, "");

}  // namespace trelkctl
