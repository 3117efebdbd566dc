#pragma once
// The number or word code the loader makes of an element's text, told apart from
// the number as written, for the checker's findings.
#include <cstddef>
#include <optional>
#include <string>

#include "config/config_keys.h"

namespace trelkctl {

std::string UpperCase(std::string text);

// How far the loader's number reading gets into text: an optional sign, digits with
// an optional fraction and exponent (decimal), or digits only.
std::size_t NumberLength(const std::string& text, bool decimal);

// The value as written, exactly, when the whole text is a number of that kind; beyond
// a double it is infinite with the text's sign, below the smallest one it is 0.
std::optional<double> WrittenNumber(const std::string& text, bool decimal);

// The value the loader stores for the key's text: the default for an empty text, the
// loader's own reading of a number, the code of a word (0 for one it does not know).
double LoadedValue(const trelk::ConfigKey& key, const std::string& text);

}  // namespace trelkctl
