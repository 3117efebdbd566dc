#pragma once
// The one shape of every export: the lock of its path in its context for the
// whole call (base/path_locks.h), and no exception ever crosses into the caller.
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>

#include "base/library.h"
#include "base/notifications.h"
#include "base/product.h"
#include "base/path_locks.h"
#include "base/result_codes.h"
#include "link/udp_endpoint.h"

namespace trelk {

// The shell alone: an exception becomes RESULT_INTERNAL_ERROR with a notification
// to notifier. The exports that touch neither path (version, console,
// notifications) use it as it is.
template <class Operation>
std::int32_t GuardedExport(Notifier& notifier, const char* name, Operation&& operation) noexcept {
    try {
        return static_cast<std::int32_t>(operation());
    } catch (const std::exception& failure) {
        PostNotification(notifier, "ERROR: %s failed inside the library: %s", name, failure.what());
    } catch (...) {
        PostNotification(notifier, "ERROR: %s failed inside the library", name);
    }
    // No argument and no controller answer caused it, so no code that blames either.
    return RESULT_INTERNAL_ERROR;
}

// The same for the default context.
template <class Operation>
std::int32_t GuardedExport(const char* name, Operation&& operation) noexcept {
    return GuardedExport(TheLibrary().notifier, name, operation);
}

// The exports that end the link, which a reconnection attempt does not turn away.
inline bool EndsTheLink(const char* name) {
    return std::strcmp(name, "zelAPIDisconnect") == 0 || std::strcmp(name, "zelAPIDispose") == 0 ||
           std::strcmp(name, "zelAPIInitialize") == 0;
}

inline std::int32_t RefuseWhileConnectingAgain(Notifier& notifier, const char* name) {
    PostNotification(notifier, "ERROR: %s Failed. %s is offline: the library is connecting to it again", name,
                     PRODUCT_NAME);
    return RESULT_OFFLINE;
}

// Commands, connection, download, configuration, initialise and dispose: one
// after another, holding the exchange lock but while they wait for the
// controller. The operation gets the hand-off its waits let the exchange run by.
// While the context's exchange thread connects again by itself, a command is
// refused at once (RESULT_OFFLINE) instead of waiting for the attempt; what ends
// the link (disconnect, dispose, initialise) waits for it and then goes on.
template <class Operation>
std::int32_t CommandPathExport(Library& library, const char* name, Operation&& operation) noexcept {
    std::unique_lock<std::mutex> command(library.commandLock, std::defer_lock);
    if (library.reconnect.attempting.load() && !EndsTheLink(name)) {
        if (!command.try_lock()) return RefuseWhileConnectingAgain(library.notifier, name);
    } else {
        command.lock();
    }
    std::unique_lock<std::mutex> exchange(library.exchangeLock);
    ExchangeHandOff handOff(exchange, library.state.link);
    const std::int32_t result = GuardedExport(library.notifier, name, [&] { return operation(handOff); });
    // The data exchange dropped the link while this call waited on the command endpoint.
    ReleaseEndpoint(library.state.link.retiredCommandEndpoint);
    return result;
}

// The data exchange, the status queries and the output request: never behind a
// command that waits for its answer.
template <class Operation>
std::int32_t ExchangePathExport(Library& library, const char* name, Operation&& operation) noexcept {
    const std::lock_guard<std::mutex> exchange(library.exchangeLock);
    return GuardedExport(library.notifier, name, operation);
}

// A null pointer where the caller must supply a buffer or an out-value.
inline std::int32_t RejectNullPointer(Notifier& notifier, const char* exportName, const char* argument) {
    PostNotification(notifier, "ERROR: %s Failed. Argument '%s' must not be a null pointer", exportName, argument);
    return RESULT_INVALID_ARGUMENT;
}

}  // namespace trelk
