// Exports that find the controller, hold the session and keep the status current.
#include "TRELKMotionControlAPI.h"
#include "api/connect_session.h"
#include "api/context_export.h"
#include "api/export_guard.h"
#include "link/data_exchange.h"
#include "link/session.h"

using namespace trelk;

namespace {

// A null filter is refused even while online, before Connect can answer that it already is. With
// no configuration loaded and the link staying up, all ten download attempts fail, each followed
// by a 10 ms pause, and the result is RESULT_CONFIG_ERROR; the next call goes straight to the
// attempts again.
int32_t ConnectTo(Library& library, const char* serialFilter, int32_t cyclePeriod, int32_t linkTimeout) {
    return CommandPathExport(library, "zelAPIConnect", [&](ExchangeHandOff& handOff) -> int32_t {
        if (!serialFilter) return RejectNullPointer(library.notifier, "zelAPIConnect", "serialFilter");
        return Connect(library, serialFilter, cyclePeriod, linkTimeout, handOff);
    });
}

int32_t ConnectAt(Library& library, const char* controllers, const char* serialFilter, int32_t cyclePeriod,
                  int32_t linkTimeout, uint32_t flags) {
    return CommandPathExport(library, "zelxAPIConnectTo", [&](ExchangeHandOff& handOff) -> int32_t {
        if ((flags & ~static_cast<uint32_t>(TRELK_CONNECT_TAKE_OVER)) != 0) {
            PostNotification(library.notifier, "ERROR: zelxAPIConnectTo Failed. Argument 'flags' has unknown bits %#X",
                             static_cast<unsigned>(flags & ~static_cast<uint32_t>(TRELK_CONNECT_TAKE_OVER)));
            return RESULT_INVALID_ARGUMENT;
        }
        const ConnectPlace place{controllers, (flags & TRELK_CONNECT_TAKE_OVER) != 0};
        return ConnectTo(library, place, serialFilter ? serialFilter : "", cyclePeriod, linkTimeout, handOff);
    });
}

// Reports RESULT_OK whenever nothing throws, whether or not a session was open. Both locks stay
// held throughout, so no data exchange works on link and status while they are taken down.
int32_t Disconnect(Library& library) {
    return CommandPathExport(library, "zelAPIDisconnect", [&](ExchangeHandOff&) {
        DisconnectController(library.state.link, library.state.status, library.notifier);
        return RESULT_OK;
    });
}

// Takes only exchangeLock, so it can run while a command on another thread waits. If it drops the
// link then, CommandPathExport releases the retired command endpoint once that command ends.
int32_t Exchange(Library& library) {
    return ExchangePathExport(library, "zelCmdDataExchange", [&] {
        ControllerState& state = library.state;
        return DataExchange(state.link, state.status, state.counterFrequency, library.notifier);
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

TRELK_API int32_t TRELK_CALL zelxAPIConnectTo(TRELKContext* context, const char* controllers, const char* serialFilter,
                                              int32_t cyclePeriod, int32_t linkTimeout, uint32_t flags) {
    return InContext(context, "zelxAPIConnectTo", [&](Library& library) {
        return ConnectAt(library, controllers, serialFilter, cyclePeriod, linkTimeout, flags);
    });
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
