#include "commands/finite_argument.h"

#include <cmath>
#include <initializer_list>

#include "base/notifications.h"

namespace trelk {

bool AllFinite(const char* action, std::initializer_list<NamedValue> values, ResultCode& result, Notifier& notifier) {
    for (const NamedValue& named : values) {
        if (std::isfinite(named.value)) continue;
        PostNotification(notifier, "ERROR: %s Failed. %s must be a finite number, not %g", action, named.name,
                         named.value);
        result = RESULT_INVALID_ARGUMENT;
        return false;
    }
    return true;
}

}  // namespace trelk
