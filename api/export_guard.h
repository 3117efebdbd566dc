#pragma once
// The one shape of every export: the library's lock for the whole call, and no
// exception ever crosses into the caller.
#include <cstdint>
#include <exception>
#include <mutex>

#include "base/library.h"
#include "base/notifications.h"
#include "base/result_codes.h"

namespace trelk {

template <class Operation>
std::int32_t GuardedExport(const char* name, Operation&& operation) noexcept {
    std::lock_guard<std::mutex> lock(TheLibrary().exportLock);
    try {
        return static_cast<std::int32_t>(operation());
    } catch (const std::exception& failure) {
        PostNotification("ERROR: %s failed inside the library: %s", name, failure.what());
    } catch (...) {
        PostNotification("ERROR: %s failed inside the library", name);
    }
    // No argument and no controller answer caused it, so no code that blames either.
    return RESULT_INTERNAL_ERROR;
}

// A null pointer where the caller must supply a buffer or an out-value.
inline std::int32_t RejectNullPointer(const char* exportName, const char* argument) {
    PostNotification("ERROR: %s Failed. Argument '%s' must not be a null pointer", exportName, argument);
    return RESULT_INVALID_ARGUMENT;
}

}  // namespace trelk
