#pragma once
// The context twin of an export: the same operation on the context the caller
// names, after the registry has recognised it as live.
#include <cstdint>
#include <memory>

#include "TRELKMotionControlAPI.h"
#include "api/context_registry.h"
#include "api/export_guard.h"

namespace trelk {

// A handle that is not a live context: refused, posted to the default context
// (the caller's own has none to post to).
inline std::int32_t RejectContext(const char* exportName) {
    PostNotification(TheLibrary().notifier, "ERROR: %s Failed. Argument 'context' is not a live context", exportName);
    return RESULT_INVALID_ARGUMENT;
}

// Runs operation(Library&) on the context of handle, kept alive for the call.
template <class Operation>
std::int32_t InContext(TRELKContext* handle, const char* exportName, Operation&& operation) noexcept {
    return GuardedExport(exportName, [&]() -> std::int32_t {
        // The default context lives from load to unload: held by no one.
        const std::shared_ptr<Library> context =
            IsDefaultContext(handle) ? std::shared_ptr<Library>(std::shared_ptr<Library>(), &TheLibrary())
                                     : FindContext(handle);
        if (!context) return RejectContext(exportName);
        return operation(*context);
    });
}

}  // namespace trelk
