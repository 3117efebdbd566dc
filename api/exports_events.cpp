// Exports of the typed last error, the events and the library's own exchange
// thread; contexts only.
#include "TRELKMotionControlAPI.h"
#include "api/context_export.h"
#include "api/event_watch.h"
#include "api/export_guard.h"

using namespace trelk;

extern "C" {

TRELK_API int32_t TRELK_CALL zelxAPIGetLastError(TRELKContext* context, TRELKError* error) {
    // Not a recorded call: reading the record leaves it as it was.
    return ShieldedCall(TheLibrary().notifier, "zelxAPIGetLastError", [&]() -> int32_t {
        const std::shared_ptr<Library> library = FindLiveContext(context);
        if (!library) return RejectContext("zelxAPIGetLastError");
        if (!error) return RejectNullPointer(library->notifier, "zelxAPIGetLastError", "error");
        const int32_t copied = CopyError(library->notifier.errors.Last(), error);
        if (copied != RESULT_OK) {
            PostNotification(library->notifier, "ERROR: zelxAPIGetLastError Failed. Argument 'error' has size below 8");
        }
        return copied;
    });
}

TRELK_API int32_t TRELK_CALL zelxAPISetEventCallback(TRELKContext* context, TRELKEventCallback callback, void* user,
                                                     uint32_t kinds) {
    return InContext(context, "zelxAPISetEventCallback", [&](Library& library) -> int32_t {
        const int32_t result = library.events.SetCallback(callback, user, kinds);
        if (result == RESULT_WOULD_DEADLOCK) {
            PostNotification(library.notifier,
                             "ERROR: zelxAPISetEventCallback Failed. Called from the context's own event callback");
        } else if (result == RESULT_INVALID_ARGUMENT) {
            PostNotification(library.notifier, "ERROR: zelxAPISetEventCallback Failed. The context is being destroyed");
        } else if (result == RESULT_INTERNAL_ERROR) {
            PostNotification(library.notifier, "ERROR: zelxAPISetEventCallback Failed. No event thread could be made");
        }
        return result;
    });
}

TRELK_API int32_t TRELK_CALL zelxAPIStartExchange(TRELKContext* context, uint32_t periodMicroseconds, uint32_t flags) {
    return InContext(context, "zelxAPIStartExchange", [&](Library& library) -> int32_t {
        if (periodMicroseconds < MIN_EXCHANGE_PERIOD_MICROSECONDS ||
            periodMicroseconds > MAX_EXCHANGE_PERIOD_MICROSECONDS) {
            PostNotification(library.notifier,
                             "ERROR: zelxAPIStartExchange Failed. Period %u us is outside %u to %u us",
                             static_cast<unsigned>(periodMicroseconds), static_cast<unsigned>(MIN_EXCHANGE_PERIOD_MICROSECONDS),
                             static_cast<unsigned>(MAX_EXCHANGE_PERIOD_MICROSECONDS));
            return RESULT_INVALID_ARGUMENT;
        }
        return StartExchangeThread(library, periodMicroseconds, flags);
    });
}

TRELK_API int32_t TRELK_CALL zelxAPIStopExchange(TRELKContext* context) {
    return InContext(context, "zelxAPIStopExchange", [&](Library& library) -> int32_t {
        library.exchangeThread.Stop();
        return RESULT_OK;
    });
}

}  // extern "C"
