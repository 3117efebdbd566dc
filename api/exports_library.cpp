// Exports that set the library up, report its version and reach its notifications.
#include <cstring>

#include "TRELKMotionControlAPI.h"
#include "api/export_guard.h"
#include "api/library_lifecycle.h"
#include "base/console_log.h"
#include "base/product.h"
#include "platform/console.h"

using namespace trelk;

extern "C" {

TRELK_API int32_t TRELK_CALL zelAPIInitialize(void) {
    return CommandPathExport("zelAPIInitialize", [] { return InitializeLibrary(TheLibrary()); });
}

TRELK_API int32_t TRELK_CALL zelAPIDispose(void) {
    return CommandPathExport("zelAPIDispose", [] { return DisposeLibrary(TheLibrary()); });
}

TRELK_API int32_t TRELK_CALL zelAPIGetVersion(char* version) {
    return GuardedExport("zelAPIGetVersion", [&]() -> int32_t {
        if (!version) return RejectNullPointer("zelAPIGetVersion", "version");
        std::memcpy(version, API_VERSION, std::strlen(API_VERSION) + 1);
        return RESULT_OK;
    });
}

TRELK_API int32_t TRELK_CALL zelAPIOpenConsole(void) {
    return GuardedExport("zelAPIOpenConsole", [] {
        OpenConsole();
        return RESULT_OK;
    });
}

TRELK_API int32_t TRELK_CALL zelAPIGetConsoleQuitEvent(int32_t* fd) {
    return GuardedExport("zelAPIGetConsoleQuitEvent", [&]() -> int32_t {
        if (!fd) return RejectNullPointer("zelAPIGetConsoleQuitEvent", "fd");
        *fd = platform::ConsoleQuitEvent();
        return RESULT_OK;
    });
}

TRELK_API int32_t TRELK_CALL zelAPIGetLastNotification(char* buffer, int32_t* length) {
    return GuardedExport("zelAPIGetLastNotification", [&]() -> int32_t {
        if (!buffer) return RejectNullPointer("zelAPIGetLastNotification", "buffer");
        if (!length) return RejectNullPointer("zelAPIGetLastNotification", "length");
        ReadLastNotification(Notifications(), buffer, length);
        return RESULT_OK;
    });
}

}  // extern "C"
