#pragma once
// Everything one context of the library keeps from its creation to its end, in
// one object: the default context lives from load to unload, the others from
// zelxAPIContextCreate to zelxAPIContextDestroy. Operations take the parts they
// need; only the default context's export shims reach the global (TheLibrary).
#include <mutex>
#include <string>

#include "base/console_log.h"
#include "base/controller_state.h"
#include "base/notifications.h"
#include "base/reconnect_policy.h"

namespace trelk {

struct Library {
    // label: what opens this context's console lines ("" for the default context).
    explicit Library(std::string label = {});
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    ControllerState state;
    Notifier notifier;
    // The two paths' locks (base/path_locks.h gives the rules and the order).
    std::mutex commandLock;
    std::mutex exchangeLock;
    // Connecting again by itself after the link dropped (orchestration/reconnection.h).
    ReconnectState reconnect;
};

// Which context of the process holds which controller; the console every
// context's notifier echoes to. Each context is handed both when it is made.
ControllerClaims& ProcessControllerClaims();
ProcessConsole& TheProcessConsole();

// The default context, built at load, destroyed at unload.
Library& TheLibrary();

}  // namespace trelk
