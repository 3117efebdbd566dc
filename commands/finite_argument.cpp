#include "commands/finite_argument.h"

#include <cmath>
#include <initializer_list>
#include <limits>

#include "base/notifications.h"

namespace trelk {

namespace {
// Every such value travels as a float: a finite double beyond its range would
// arrive as an infinity all the same.
constexpr double LARGEST_SENT = std::numeric_limits<float>::max();
}  // namespace

bool AllFinite(const char* action, std::initializer_list<NamedValue> values, ResultCode& result, Notifier& notifier) {
    for (const NamedValue& named : values) {
        if (std::isfinite(named.value) && std::fabs(named.value) <= LARGEST_SENT) continue;
        if (std::isfinite(named.value)) {
            PostNotification(notifier, "ERROR: %s Failed. %s must be at most %g in size, not %g", action, named.name,
                             LARGEST_SENT, named.value);
        } else {
            PostNotification(notifier, "ERROR: %s Failed. %s must be a finite number, not %g", action, named.name,
                             named.value);
        }
        result = RESULT_INVALID_ARGUMENT;
        return false;
    }
    return true;
}

}  // namespace trelk
