#include "config/number_text.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace trelk {

namespace {

// White space as the C locale classifies it.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

std::size_t SkipSpace(std::string_view text, std::size_t at) {
    while (at < text.size() && IsSpace(text[at])) ++at;
    return at;
}

std::size_t SkipDigits(std::string_view text, std::size_t at) {
    while (at < text.size() && IsDigit(text[at])) ++at;
    return at;
}

// Where the parts of a decimal number lie in its text.
struct DecimalSpan {
    bool negative = false;
    std::size_t mantissaStart = 0;
    std::size_t integerEnd = 0;
    std::size_t fractionStart = 0;  // equal to fractionEnd without a fraction
    std::size_t fractionEnd = 0;
    long long exponent = 0;         // saturated far beyond any double's range
    std::size_t end = 0;
};

// Decimal exponent of the leading significant digit (1 for "5", 0 for "0.5").
long long LeadingExponent(std::string_view text, const DecimalSpan& span) {
    std::size_t at = span.mantissaStart;
    while (at < span.integerEnd && text[at] == '0') ++at;
    if (at < span.integerEnd) return static_cast<long long>(span.integerEnd - at);
    at = span.fractionStart;
    while (at < span.fractionEnd && text[at] == '0') ++at;
    return -static_cast<long long>(at - span.fractionStart);
}

}  // namespace

float NearestFloat(double value) {
    // Halfway between the largest float and the next power of two: from there on
    // rounding to nearest gives infinity.
    constexpr double OVERFLOW_THRESHOLD = 0x1.ffffffp127;
    constexpr float LARGEST = std::numeric_limits<float>::max();
    if (std::isnan(value)) return std::numeric_limits<float>::quiet_NaN();
    const double magnitude = std::fabs(value);
    if (magnitude >= OVERFLOW_THRESHOLD) {
        return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    }
    if (magnitude > LARGEST) return value < 0 ? -LARGEST : LARGEST;
    return static_cast<float>(value);
}

namespace {

struct DecimalReading {
    float value = 0.0f;
    DecimalRange range = DecimalRange::InRange;
};

DecimalReading ReadDecimal(std::string_view text) {
    DecimalSpan span;
    std::size_t at = SkipSpace(text, 0);
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        span.negative = text[at] == '-';
        ++at;
    }
    span.mantissaStart = at;
    span.integerEnd = SkipDigits(text, at);
    span.fractionStart = span.fractionEnd = span.integerEnd;
    if (span.integerEnd < text.size() && text[span.integerEnd] == '.') {
        span.fractionStart = span.integerEnd + 1;
        span.fractionEnd = SkipDigits(text, span.fractionStart);
    }
    if (span.integerEnd == span.mantissaStart && span.fractionEnd == span.fractionStart) return {};
    span.end = span.fractionEnd;

    // An exponent counts only with at least one digit: "1e" and "1e+" are 1.
    if (span.end < text.size() && (text[span.end] == 'e' || text[span.end] == 'E')) {
        std::size_t digits = span.end + 1;
        bool exponentNegative = false;
        if (digits < text.size() && (text[digits] == '+' || text[digits] == '-')) {
            exponentNegative = text[digits] == '-';
            ++digits;
        }
        const std::size_t exponentEnd = SkipDigits(text, digits);
        if (exponentEnd > digits) {
            for (std::size_t d = digits; d < exponentEnd && span.exponent < 1'000'000'000; ++d) {
                span.exponent = span.exponent * 10 + (text[d] - '0');
            }
            if (exponentNegative) span.exponent = -span.exponent;
            span.end = exponentEnd;
        }
    }

    // The sign stays outside: the conversion below takes no leading plus.
    const char* first = text.data() + span.mantissaStart;
    const char* last = text.data() + span.end;
    double magnitude = 0.0;
    const auto [stop, error] = std::from_chars(first, last, magnitude, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        // Too large for any double: no value, like text that is not a number.
        if (LeadingExponent(text, span) + span.exponent > 0) return {0.0f, DecimalRange::TooLarge};
        return {span.negative ? -0.0f : 0.0f, DecimalRange::TooSmall};  // zero of its sign
    }
    if (error != std::errc() || stop != last) return {};  // cannot happen for text of the form checked above
    // Too large for a float likewise: an infinity would travel to the controller.
    const float value = NearestFloat(span.negative ? -magnitude : magnitude);
    if (std::isinf(value)) return {0.0f, DecimalRange::TooLarge};
    if (value == 0.0f && magnitude != 0.0) return {value, DecimalRange::TooSmall};
    return {value, DecimalRange::InRange};
}

}  // namespace

float ParseDecimalFloat(std::string_view text) {
    return ReadDecimal(text).value;
}

DecimalRange ClassifyDecimal(std::string_view text) {
    return ReadDecimal(text).range;
}

std::int32_t ParseDecimalInt(std::string_view text) {
    std::size_t at = SkipSpace(text, 0);
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    constexpr std::int64_t BEYOND = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 2;
    std::int64_t magnitude = 0;
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        // Once past both limits further digits change nothing.
        if (magnitude < BEYOND) magnitude = magnitude * 10 + (text[at] - '0');
    }
    if (negative) {
        return magnitude > -std::int64_t{std::numeric_limits<std::int32_t>::min()}
                   ? std::numeric_limits<std::int32_t>::min()
                   : static_cast<std::int32_t>(-magnitude);
    }
    return magnitude > std::numeric_limits<std::int32_t>::max() ? std::numeric_limits<std::int32_t>::max()
                                                                 : static_cast<std::int32_t>(magnitude);
}

}  // namespace trelk
