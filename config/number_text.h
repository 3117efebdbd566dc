#pragma once
// Numbers as configuration files write them: always a full stop as the decimal
// point, never hexadecimal, whatever locale the calling program has set.
#include <cstdint>
#include <string_view>

namespace trelk {

// Leading white space, an optional sign, digits with an optional fraction and an
// optional exponent; the first character that does not fit ends the number. No
// number at the start gives 0.0. Rounded first to double, then to the nearest float.
// A number too large for a float (its nearest float an infinity) counts as no
// number and gives 0.0 too: the result is always finite.
float ParseDecimalFloat(std::string_view text);

// Where the number at the start of text lies against the float range, as
// ParseDecimalFloat reads it: TooLarge and TooSmall both read as 0.0.
enum class DecimalRange { InRange, TooLarge, TooSmall };
DecimalRange ClassifyDecimal(std::string_view text);

// Leading white space, an optional sign, decimal digits up to the first non-digit.
// No digits gives 0; values beyond the 32-bit range give the nearest limit.
std::int32_t ParseDecimalInt(std::string_view text);

// The nearest float to value: beyond the float range it is the infinity of that sign.
float NearestFloat(double value);

}  // namespace trelk
