#include "platform/random.h"

#include <windows.h>
#include <bcrypt.h>

namespace trelk::platform {

std::uint32_t RandomNonZero() {
    std::uint32_t value = 0;
    while (value == 0) {
        const NTSTATUS status = ::BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(&value), sizeof value,
                                                  BCRYPT_USE_SYSTEM_PREFERRED_RNG);
        if (!BCRYPT_SUCCESS(status)) {
            // No random source at all: still a session id that differs per process and start.
            LARGE_INTEGER now;
            ::QueryPerformanceCounter(&now);
            value = static_cast<std::uint32_t>(now.QuadPart) ^ ::GetCurrentProcessId();
        }
    }
    return value;
}

}  // namespace trelk::platform
