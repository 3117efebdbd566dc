// Exports that find the controller, hold the session and keep the status current.
#include "TRELKMotionControlAPI.h"
#include "api/connect_session.h"
#include "api/context_export.h"
#include "api/event_watch.h"
#include "api/export_guard.h"
#include "link/session.h"

using namespace trelk;

namespace {

int32_t ConnectTo(Library& library, const char* serialFilter, int32_t cyclePeriod, int32_t linkTimeout) {
    return CommandPathExport(library, "zelAPIConnect", [&](ExchangeHandOff& handOff) -> int32_t {
        if (!serialFilter) return RejectNullPointer(library.notifier, "zelAPIConnect", "serialFilter");
        return Connect(library, serialFilter, cyclePeriod, linkTimeout, handOff);
    });
}

int32_t Disconnect(Library& library) {
    // Before the locks: the thread's cycle takes the exchange lock.
    library.exchangeThread.Stop();
    return CommandPathExport(library, "zelAPIDisconnect", [&](ExchangeHandOff&) {
        DisconnectController(library.state.link, library.state.status, library.notifier);
        return RESULT_OK;
    });
}

int32_t Exchange(Library& library) {
    return ExchangePathExport(library, "zelCmdDataExchange", [&] {
        // The library's own thread exchanges meanwhile: online, nothing is sent here.
        if (library.exchangeThread.Running() && library.state.link.online) return RESULT_OK;
        return ExchangeAndWatch(library);
    });
}

}  // namespace

extern "C" {

TRELK_API int32_t TRELK_CALL zelAPIConnect(const char* serialFilter, int32_t cyclePeriod, int32_t linkTimeout) {
    return ConnectTo(TheLibrary(), serialFilter, cyclePeriod, linkTimeout);
}
TRELK_API int32_t TRELK_CALL zelxAPIConnect(TRELKContext* context, const char* serialFilter, int32_t cyclePeriod,
                                            int32_t linkTimeout) {
    return InContext(context, "zelxAPIConnect",
                     [&](Library& library) { return ConnectTo(library, serialFilter, cyclePeriod, linkTimeout); });
}

TRELK_API int32_t TRELK_CALL zelAPIDisconnect(void) { return Disconnect(TheLibrary()); }
TRELK_API int32_t TRELK_CALL zelxAPIDisconnect(TRELKContext* context) {
    return InContext(context, "zelxAPIDisconnect", [&](Library& library) { return Disconnect(library); });
}

TRELK_API int32_t TRELK_CALL zelCmdDataExchange(void) { return Exchange(TheLibrary()); }
TRELK_API int32_t TRELK_CALL zelxCmdDataExchange(TRELKContext* context) {
    return InContext(context, "zelxCmdDataExchange", [&](Library& library) { return Exchange(library); });
}

}  // extern "C"
