// Exports that set a context up, report the version, reach the process's console
// and a context's notifications; and the making and ending of contexts.
#include <cstring>

#include "TRELKMotionControlAPI.h"
#include "api/context_export.h"
#include "api/export_guard.h"
#include "api/library_lifecycle.h"
#include "base/console_log.h"
#include "base/product.h"
#include "platform/console.h"

using namespace trelk;

namespace {

int32_t Initialize(Library& library) {
    library.exchangeThread.Stop();
    return CommandPathExport(library, "zelAPIInitialize", [&](ExchangeHandOff&) { return InitializeLibrary(library); });
}

int32_t Dispose(Library& library, ConsoleOnDispose console, PauseOnDispose pause = PauseOnDispose::Always) {
    library.exchangeThread.Stop();
    return CommandPathExport(library, "zelAPIDispose", [&](ExchangeHandOff& handOff) {
        return DisposeLibrary(library, handOff, console, pause);
    });
}

// Takes neither path lock, so it answers while a connect or a move is still waiting. The copy
// includes the terminating zero: the caller's buffer must hold strlen(API_VERSION) + 1 bytes, and
// no length argument exists to check that against.
int32_t Version(Library& library, char* version) {
    return GuardedExport(library.notifier, "zelAPIGetVersion", [&]() -> int32_t {
        if (!version) return RejectNullPointer(library.notifier, "zelAPIGetVersion", "version");
        std::memcpy(version, API_VERSION, std::strlen(API_VERSION) + 1);
        return RESULT_OK;
    });
}

// The Library only supplies the notifier for a failure; OpenConsole takes nothing from the
// context.
int32_t Console(Library& library) {
    return GuardedExport(library.notifier, "zelAPIOpenConsole", [] {
        OpenConsole();
        return RESULT_OK;
    });
}

int32_t QuitEvent(Library& library, int32_t* fd) {
    return GuardedExport(library.notifier, "zelAPIGetConsoleQuitEvent", [&]() -> int32_t {
        if (!fd) return RejectNullPointer(library.notifier, "zelAPIGetConsoleQuitEvent", "fd");
        *fd = platform::ConsoleQuitEvent();
        return RESULT_OK;
    });
}

// buffer is tested first, so a call with both pointers null is refused naming buffer. Without a
// path lock, messages can be read while a connect on another thread is still running.
int32_t LastNotification(Library& library, char* buffer, int32_t* length) {
    return GuardedExport(library.notifier, "zelAPIGetLastNotification", [&]() -> int32_t {
        if (!buffer) return RejectNullPointer(library.notifier, "zelAPIGetLastNotification", "buffer");
        if (!length) return RejectNullPointer(library.notifier, "zelAPIGetLastNotification", "length");
        ReadLastNotification(library.notifier, buffer, length);
        return RESULT_OK;
    });
}

}  // namespace

extern "C" {

TRELK_API int32_t TRELK_CALL zelxAPIContextCreate(TRELKContext** context) {
    // CreateContext writes the handle as its last step, so if building the context throws, the
    // caller gets RESULT_INTERNAL_ERROR and *context keeps its old value.
    return GuardedExport("zelxAPIContextCreate", [&]() -> int32_t {
        if (!context) return RejectNullPointer(TheLibrary().notifier, "zelxAPIContextCreate", "context");
        return CreateContext(context);
    });
}

TRELK_API int32_t TRELK_CALL zelxAPIContextDestroy(TRELKContext* context) {
    return GuardedExport("zelxAPIContextDestroy", [&]() -> int32_t {
        if (IsDefaultContext(context)) {
            PostNotification(TheLibrary().notifier,
                             "ERROR: zelxAPIContextDestroy Failed. The default context cannot be destroyed");
            return RESULT_INVALID_ARGUMENT;
        }
        // Its own event thread would wait for itself.
        const std::shared_ptr<Library> live = FindContext(context);
        if (live && live->events.OnEventThread()) {
            PostNotification(live->notifier,
                             "ERROR: zelxAPIContextDestroy Failed. Called from the context's own event callback");
            return RESULT_WOULD_DEADLOCK;
        }
        // Out of the registry first: from here on every call with this handle is refused.
        const std::shared_ptr<Library> withdrawn = WithdrawContext(context);
        if (!withdrawn) return RejectContext("zelxAPIContextDestroy");
        // Its threads end here, before its last holder may be one of them.
        withdrawn->exchangeThread.Stop();
        withdrawn->events.Close();
        Dispose(*withdrawn, ConsoleOnDispose::Keep, PauseOnDispose::OnlyIfOnline);
        return RESULT_OK;
    });
}

TRELK_API int32_t TRELK_CALL zelAPIInitialize(void) { return Initialize(TheLibrary()); }
TRELK_API int32_t TRELK_CALL zelxAPIInitialize(TRELKContext* context) {
    return InContext(context, "zelxAPIInitialize", [&](Library& library) { return Initialize(library); });
}

TRELK_API int32_t TRELK_CALL zelAPIDispose(void) { return Dispose(TheLibrary(), ConsoleOnDispose::Release); }
TRELK_API int32_t TRELK_CALL zelxAPIDispose(TRELKContext* context) {
    // The context stays in the registry: its handle is still accepted, for instance by
    // zelxAPIInitialize, until zelxAPIContextDestroy withdraws it.
    return InContext(context, "zelxAPIDispose",
                     [&](Library& library) { return Dispose(library, ConsoleOnDispose::Keep); });
}

TRELK_API int32_t TRELK_CALL zelAPIGetVersion(char* version) { return Version(TheLibrary(), version); }
TRELK_API int32_t TRELK_CALL zelxAPIGetVersion(TRELKContext* context, char* version) {
    return InContext(context, "zelxAPIGetVersion", [&](Library& library) { return Version(library, version); });
}

TRELK_API int32_t TRELK_CALL zelAPIOpenConsole(void) { return Console(TheLibrary()); }
TRELK_API int32_t TRELK_CALL zelxAPIOpenConsole(TRELKContext* context) {
    return InContext(context, "zelxAPIOpenConsole", [&](Library& library) { return Console(library); });
}

TRELK_API int32_t TRELK_CALL zelAPIGetConsoleQuitEvent(int32_t* fd) { return QuitEvent(TheLibrary(), fd); }
TRELK_API int32_t TRELK_CALL zelxAPIGetConsoleQuitEvent(TRELKContext* context, int32_t* fd) {
    return InContext(context, "zelxAPIGetConsoleQuitEvent", [&](Library& library) { return QuitEvent(library, fd); });
}

TRELK_API int32_t TRELK_CALL zelAPIGetLastNotification(char* buffer, int32_t* length) {
    return LastNotification(TheLibrary(), buffer, length);
}
TRELK_API int32_t TRELK_CALL zelxAPIGetLastNotification(TRELKContext* context, char* buffer, int32_t* length) {
    return InContext(context, "zelxAPIGetLastNotification",
                     [&](Library& library) { return LastNotification(library, buffer, length); });
}

}  // extern "C"
