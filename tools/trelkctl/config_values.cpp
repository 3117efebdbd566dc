#include "tools/trelkctl/config_values.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "config/number_text.h"

namespace trelkctl {

using trelk::ConfigKey;
using trelk::KeyKind;

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::string UpperCase(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// How far the loader's number reading gets into text: an optional sign, digits with
// an optional fraction and exponent (Decimal), or digits only (Integer).
std::size_t NumberLength(const std::string& text, bool decimal) {
    std::size_t at = 0;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    std::size_t digits = 0;
    while (at + digits < text.size() && IsDigit(text[at + digits])) ++digits;
    at += digits;
    if (!decimal) return digits == 0 ? 0 : at;
    if (at < text.size() && text[at] == '.') {
        std::size_t fraction = 0;
        while (at + 1 + fraction < text.size() && IsDigit(text[at + 1 + fraction])) ++fraction;
        if (digits + fraction > 0) at += 1 + fraction;
        digits += fraction;
    }
    if (digits == 0) return 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        std::size_t exponent = at + 1;
        if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
        std::size_t count = 0;
        while (exponent + count < text.size() && IsDigit(text[exponent + count])) ++count;
        if (count > 0) at = exponent + count;
    }
    return at;
}

// The value as written, exactly, when the text is a number of the key's kind.
std::optional<double> WrittenNumber(const std::string& text, bool decimal) {
    if (NumberLength(text, decimal) != text.size()) return std::nullopt;
    const char* begin = text.data() + (text.front() == '+' ? 1 : 0);
    double value = 0.0;
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        // Beyond a double: its sign and a size no record holds; below the smallest one: 0.
        if (trelk::ClassifyDecimal(text) == trelk::DecimalRange::TooSmall) return 0.0;
        return text.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    }
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

double LoadedValue(const ConfigKey& key, const std::string& text) {
    if (text.empty()) return key.defaultValue;
    if (key.kind == KeyKind::Decimal) return trelk::ParseDecimalFloat(text);
    if (key.kind == KeyKind::Integer) return trelk::ParseDecimalInt(text);
    const std::string upper = UpperCase(text);
    for (const trelk::WordCode& word : key.words) {
        if (upper == word.word) return word.code;
    }
    return 0;
}


}  // namespace trelkctl
