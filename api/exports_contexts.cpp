// The making and ending of contexts and the default context's handle: functions of
// the table without a twin (TRELK_CONTEXT_FUNCTIONS in api/export_table.h).
#include <memory>

#include "TRELKMotionControlAPI.h"
#include "api/context_export.h"
#include "api/context_registry.h"
#include "api/export_guard.h"
#include "orchestration/lifecycle.h"

using namespace trelk;

extern "C" {

TRELK_API int32_t TRELK_CALL zelxAPIContextCreate(TRELKContext** context) {
    return GuardedExport("zelxAPIContextCreate", [&]() -> int32_t {
        if (!context) return RejectNullPointer(TheLibrary().notifier, "zelxAPIContextCreate", "context");
        return CreateContext(context);
    });
}

TRELK_API int32_t TRELK_CALL zelxAPIDefaultContext(TRELKContext** context) {
    return GuardedExport("zelxAPIDefaultContext", [&]() -> int32_t {
        if (!context) return RejectNullPointer(TheLibrary().notifier, "zelxAPIDefaultContext", "context");
        *context = DefaultContextHandle();
        return RESULT_OK;
    });
}

TRELK_API int32_t TRELK_CALL zelxAPIContextDestroy(TRELKContext* context) {
    return GuardedExport("zelxAPIContextDestroy", [&]() -> int32_t {
        // Out of the registry first: from here on every call with this handle is refused.
        const std::shared_ptr<Library> withdrawn = WithdrawContext(context);
        if (!withdrawn) return RejectContext("zelxAPIContextDestroy");
        // Disposed of as zelxAPIDispose does, but an offline context sent nothing to wait for.
        CommandPathExport(*withdrawn, "zelAPIDispose", [&](ExchangeHandOff& handOff) {
            return DisposeLibrary(*withdrawn, handOff, ConsoleOnDispose::Keep, PauseOnDispose::OnlyIfOnline);
        });
        return RESULT_OK;
    });
}

}  // extern "C"
