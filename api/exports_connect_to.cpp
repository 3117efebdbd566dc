// The connect by address: a function of the table without a twin on the default
// context (TRELK_CONTEXT_FUNCTIONS in api/export_table.h).
#include "TRELKMotionControlAPI.h"
#include "orchestration/connect.h"
#include "api/context_export.h"
#include "api/export_guard.h"

using namespace trelk;

namespace {
constexpr uint32_t KNOWN_CONNECT_FLAGS = TRELK_CONNECT_TAKE_OVER;

int32_t ConnectAt(Library& library, const char* controllers, const char* serialFilter, int32_t cyclePeriod,
                  int32_t linkTimeout, uint32_t flags) {
    return CommandPathExport(library, "zelxAPIConnectTo", [&](ExchangeHandOff& handOff) -> int32_t {
        if ((flags & ~KNOWN_CONNECT_FLAGS) != 0) {
            PostNotification(library.notifier, "ERROR: zelxAPIConnectTo Failed. Argument 'flags' has unknown bits %#X",
                             static_cast<unsigned>(flags & ~KNOWN_CONNECT_FLAGS));
            return RESULT_INVALID_ARGUMENT;
        }
        const ConnectPlace place{controllers, (flags & TRELK_CONNECT_TAKE_OVER) != 0};
        return ConnectTo(library, place, serialFilter ? serialFilter : "", cyclePeriod, linkTimeout, handOff);
    });
}
}  // namespace

extern "C" {

TRELK_API int32_t TRELK_CALL zelxAPIConnectTo(TRELKContext* context, const char* controllers, const char* serialFilter,
                                              int32_t cyclePeriod, int32_t linkTimeout, uint32_t flags) {
    return InContext(context, "zelxAPIConnectTo", [&](Library& library) {
        return ConnectAt(library, controllers, serialFilter, cyclePeriod, linkTimeout, flags);
    });
}

}  // extern "C"
