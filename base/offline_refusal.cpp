/*
 * Judges by link.online alone and posts only when refusing; callers hold the exchange lock
 * guarding that flag.
 */
#include "base/offline_refusal.h"

#include "base/product.h"

namespace trelk {

bool RefusedOffline(const LinkRecord& link, const char* action, Notifier& notifier) {
    if (link.online) return false;
    PostNotification(notifier, "ERROR: %s Failed. %s is currently Offline", action, PRODUCT_NAME);
    return true;
}

}  // namespace trelk
