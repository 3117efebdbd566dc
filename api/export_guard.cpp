/*
 * Hands out one shared mutex, built on the first call.
 */
#include "api/export_guard.h"

namespace trelk {

std::mutex& ExportLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace trelk
