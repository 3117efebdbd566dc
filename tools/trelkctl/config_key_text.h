/*
 * Turns a row of the key tables into the text shown to users: its path, kind, default and accepted
 * range. The functions keep no state, and the ones that print numbers share NumberText so that a
 * value looks the same wherever it appears.
 */
#pragma once
// The configuration keys in words, as check-config and docs/configuration.md show them.
#include <cstdio>
#include <string>

#include "config/config_keys.h"

namespace trelkctl {

inline std::string KeyPath(const trelk::ConfigKey& key) {
    return key.subkey ? std::string(key.key) + "/" + key.subkey : std::string(key.key);
}

inline std::string KindText(const trelk::ConfigKey& key) {
    switch (key.kind) {
        case trelk::KeyKind::Decimal: return "decimal";
        case trelk::KeyKind::Integer: return "integer";
        case trelk::KeyKind::Word: return "word";
    }
    return "";
}

// Nine significant digits are enough to tell any two 32-bit floats apart, and %g drops trailing
// zeros, so 1000 prints as 1000.
inline std::string NumberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

inline std::string DefaultText(const trelk::ConfigKey& key) {
    return key.kind == trelk::KeyKind::Word ? "none (0)" : NumberText(key.defaultValue);
}

// The values that mean what they say.
inline std::string RangeText(const trelk::ConfigKey& key) {
    using namespace trelk;
    if (key.kind == KeyKind::Word) {
        std::string words;
        for (const WordCode& word : key.words) words += (words.empty() ? "" : ", ") + std::string(word.word);
        return words + " (any case)";
    }
    // The full-range cases come first, so that the limits of the type are described rather than
    // printed as numbers.
    if (key.kind == KeyKind::Decimal && key.lowest == ANY_FLOAT_LOW && key.highest == ANY_FLOAT_HIGH) {
        return "a 32-bit float: magnitude up to 3.4e38";
    }
    if (key.kind == KeyKind::Integer && key.lowest == ANY_INT_LOW && key.highest == ANY_INT_HIGH) {
        return "any 32-bit integer";
    }
    // Without zero, a range from -1 to 1 reads as -1 or 1.
    const bool twoValues = !key.zeroAllowed || (key.lowest == 0 && key.highest == 1);
    if (twoValues) return NumberText(key.lowest) + " or " + NumberText(key.highest);
    // With a highest of 15 this gives -1 (none) or 0 to 15.
    if (key.lowest == -1 && std::string(key.unit) == "input") return "-1 (none) or 0 to " + NumberText(key.highest);
    return NumberText(key.lowest) + " to " + NumberText(key.highest);
}

}  // namespace trelkctl
