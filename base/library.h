#pragma once
// Everything the library keeps from load to unload, in one object.
#include <cstdint>
#include <mutex>

#include "base/console_log.h"
#include "base/controller_state.h"
#include "base/notifications.h"

namespace trelk {

// The arm request is built in place and is also the reception buffer of its
// acknowledgement, so bytes it does not write carry what the buffer last held;
// neither a reset nor a disconnection clears it.
struct ArmDatagram {
    std::uint8_t bytes[MAX_REPLY_LENGTH]{};
};

struct Library {
    ControllerState state;
    NotificationRing notifications;
    ConsoleState console;
    ArmDatagram armDatagram;
    // The two paths' locks and the notifications' (base/path_locks.h gives the
    // rules and the order).
    std::mutex commandLock;
    std::mutex exchangeLock;
    std::mutex notificationLock;
};

// The library's one global.
Library& TheLibrary();

}  // namespace trelk
