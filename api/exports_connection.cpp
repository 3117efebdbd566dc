// Exports that find the controller, hold the session and keep the status current.
#include "TRELKMotionControlAPI.h"
#include "api/connect_session.h"
#include "api/export_guard.h"
#include "link/data_exchange.h"
#include "link/session.h"

using namespace trelk;

extern "C" {

TRELK_API int32_t TRELK_CALL zelAPIConnect(const char* serialFilter, int32_t cyclePeriod, int32_t linkTimeout) {
    return CommandPathExport("zelAPIConnect", [&]() -> int32_t {
        if (!serialFilter) return RejectNullPointer("zelAPIConnect", "serialFilter");
        return Connect(TheLibrary(), serialFilter, cyclePeriod, linkTimeout);
    });
}

TRELK_API int32_t TRELK_CALL zelAPIDisconnect(void) {
    return CommandPathExport("zelAPIDisconnect", [] {
        DisconnectController(State().link, State().status);
        return RESULT_OK;
    });
}

TRELK_API int32_t TRELK_CALL zelCmdDataExchange(void) {
    return ExchangePathExport("zelCmdDataExchange", [] { return DataExchange(State().link, State().status, State().counterFrequency); });
}

}  // extern "C"
