#pragma once
// Numbers and texts as the window shows and reads them.
#include <optional>
#include <string>
#include <string_view>

namespace trelk::sample {

// Positions in the general numeric form: no fixed decimals, up to 15 significant digits.
std::string PositionText(double position);

// The decimal number in text (blanks around it allowed), or nothing when text is
// not one whole finite number.
std::optional<double> ParseNumber(std::string_view text);

// text without its leading and trailing spaces.
std::string TrimSpaces(std::string_view text);

}  // namespace trelk::sample
