#include "api/context_registry.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "orchestration/lifecycle.h"

namespace trelk {

namespace {
// Handles step like aligned addresses, so a caller that keeps them as pointers
// sees nothing unusual; they are never dereferenced.
constexpr std::uintptr_t HANDLE_STEP = 16;

struct Registry {
    std::mutex lock;
    std::map<std::uintptr_t, std::shared_ptr<Library>> live;
    std::uintptr_t lastHandle = 0;
    unsigned lastNumber = 0;
};

Registry& Contexts() {
    static Registry registry;
    return registry;
}

std::uintptr_t Key(const TRELKContext* handle) { return reinterpret_cast<std::uintptr_t>(handle); }

// Below the first handle a context gets, and like it never an address.
constexpr std::uintptr_t DEFAULT_HANDLE = HANDLE_STEP / 2;
}  // namespace

TRELKContext* DefaultContextHandle() { return reinterpret_cast<TRELKContext*>(DEFAULT_HANDLE); }

bool IsDefaultContext(const TRELKContext* handle) { return Key(handle) == DEFAULT_HANDLE; }

ResultCode CreateContext(TRELKContext** handle) {
    Registry& registry = Contexts();
    unsigned number = 0;
    {
        const std::lock_guard<std::mutex> lock(registry.lock);
        number = ++registry.lastNumber;
    }
    // A call that found the context before its destroy may still connect it; whatever
    // it left open (endpoints, the controller's claim) goes with the last holder.
    std::shared_ptr<Library> context(new Library("[ctx " + std::to_string(number) + "]"), [](Library* ended) {
        ResetControllerState(ended->state);
        delete ended;
    });
    {
        const std::lock_guard<std::mutex> command(context->commandLock);
        const std::lock_guard<std::mutex> exchange(context->exchangeLock);
        InitializeLibrary(*context);
    }
    const std::lock_guard<std::mutex> lock(registry.lock);
    registry.lastHandle += HANDLE_STEP;
    registry.live.emplace(registry.lastHandle, std::move(context));
    *handle = reinterpret_cast<TRELKContext*>(registry.lastHandle);
    return RESULT_OK;
}

std::shared_ptr<Library> FindContext(const TRELKContext* handle) {
    Registry& registry = Contexts();
    const std::lock_guard<std::mutex> lock(registry.lock);
    const auto found = registry.live.find(Key(handle));
    return found == registry.live.end() ? nullptr : found->second;
}

std::shared_ptr<Library> WithdrawContext(const TRELKContext* handle) {
    Registry& registry = Contexts();
    const std::lock_guard<std::mutex> lock(registry.lock);
    const auto found = registry.live.find(Key(handle));
    if (found == registry.live.end()) return nullptr;
    std::shared_ptr<Library> context = std::move(found->second);
    registry.live.erase(found);
    return context;
}

}  // namespace trelk
