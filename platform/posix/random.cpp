#include "platform/random.h"

#include <cerrno>
#include <chrono>
#include <sys/random.h>

namespace trelk::platform {

std::uint32_t RandomNonZero() {
    std::uint32_t value = 0;
    while (value == 0) {
        ssize_t got = ::getrandom(&value, sizeof value, 0);
        if (got != static_cast<ssize_t>(sizeof value)) {
            if (got < 0 && errno == EINTR) continue;
            // No random source at all: still a session id that differs per process and start.
            value = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                    static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(&value));
        }
    }
    return value;
}

}  // namespace trelk::platform
