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

// The live context of handle, the default context's own handle included (it lives
// from load to unload and is held by no one).
inline std::shared_ptr<Library> FindLiveContext(const TRELKContext* handle) {
    if (IsDefaultContext(handle)) return std::shared_ptr<Library>(std::shared_ptr<Library>(), &TheLibrary());
    return FindContext(handle);
}

// Runs operation(Library&) on the context of handle, kept alive for the call. A
// failure is the calling thread's last error on that context under the twin's name.
template <class Operation>
std::int32_t InContext(TRELKContext* handle, const char* exportName, Operation&& operation) noexcept {
    std::shared_ptr<Library> context;
    const std::int32_t found = GuardedExport(exportName, [&]() -> std::int32_t {
        context = FindLiveContext(handle);
        return context ? RESULT_OK : RejectContext(exportName);
    });
    if (!context) return found;
    return GuardedExport(context->notifier, exportName, [&] { return operation(*context); });
}

}  // namespace trelk
