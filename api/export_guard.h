#pragma once
// The one shape of every export: the lock of its path for the whole call
// (base/path_locks.h), and no exception ever crosses into the caller.
#include <cstdint>
#include <exception>
#include <mutex>

#include "base/library.h"
#include "base/notifications.h"
#include "base/path_locks.h"
#include "base/result_codes.h"
#include "link/udp_endpoint.h"

namespace trelk {

// The shell alone: an exception becomes RESULT_INTERNAL_ERROR with a notification.
// The exports that touch neither path (version, console, notifications) use it as it is.
template <class Operation>
std::int32_t GuardedExport(const char* name, Operation&& operation) noexcept {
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

// Commands, connection, download, configuration, initialise and dispose: one
// after another, holding the exchange lock but while they wait for the controller.
template <class Operation>
std::int32_t CommandPathExport(const char* name, Operation&& operation) noexcept {
    Library& library = TheLibrary();
    const std::lock_guard<std::mutex> command(library.commandLock);
    std::unique_lock<std::mutex> exchange(library.exchangeLock);
    const CommandPathHold hold(exchange, library.state.link);
    const std::int32_t result = GuardedExport(name, operation);
    // The data exchange dropped the link while this call waited on the command endpoint.
    ReleaseEndpoint(library.state.link.retiredCommandEndpoint);
    return result;
}

// The data exchange, the status queries and the output request: never behind a
// command that waits for its answer.
template <class Operation>
std::int32_t ExchangePathExport(const char* name, Operation&& operation) noexcept {
    const std::lock_guard<std::mutex> exchange(TheLibrary().exchangeLock);
    return GuardedExport(name, operation);
}

// A null pointer where the caller must supply a buffer or an out-value.
inline std::int32_t RejectNullPointer(const char* exportName, const char* argument) {
    PostNotification("ERROR: %s Failed. Argument '%s' must not be a null pointer", exportName, argument);
    return RESULT_INVALID_ARGUMENT;
}

}  // namespace trelk
