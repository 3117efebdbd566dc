#pragma once
// Positions, rates and voltages travel to the machine as floats: one that is not
// a finite number (NaN, an infinity), or is too large for a float, is refused
// before anything is sent.
#include <initializer_list>

#include "base/notifications.h"
#include "base/result_codes.h"

namespace trelk {

struct NamedValue {
    const char* name;  // as the text names it: "Position", "Speed", ...
    double value;
};

// True when every value is finite and within a float's range. Otherwise posts
// "ERROR: <action> Failed. <name> must be a finite number, not <value>" (or, for
// a finite one too large, "... <name> must be at most 3.40282e+38 in size, not
// <value>") to notifier for the first one that is not,
// sets result to RESULT_INVALID_ARGUMENT and returns false.
bool AllFinite(const char* action, std::initializer_list<NamedValue> values, ResultCode& result, Notifier& notifier);

}  // namespace trelk
