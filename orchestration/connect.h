#pragma once
// Connecting: discover the controller, open the session, download the configuration.
#include <cstdint>

#include "base/library.h"
#include "base/path_locks.h"
#include "base/result_codes.h"

namespace trelk {

// zelAPIConnect: refuses while online ("already Online"), but on a session whose
// download never succeeded runs the download attempts again and returns their
// result; else parses the serial filter, then connects. Every wait of the
// connection (discovery polls, the session's pause, the download) lets the
// exchange run.
ResultCode Connect(Library& library, const char* serialFilter, std::int32_t cyclePeriod, std::int32_t linkTimeout,
                   ExchangeHandOff& handOff);

// What zelxAPIConnectTo adds to a connect: where to look, and whether to take a
// controller that another program of this host holds.
struct ConnectPlace {
    const char* controllers = nullptr;  // the caller's list; null or blank: the broadcast on every adapter
    bool takeOver = false;
};

// zelxAPIConnectTo: as Connect, after the controller list is resolved (a wrong
// entry: RESULT_INVALID_ARGUMENT, nothing sent); then the discovery request goes to
// each listed address in turn, from the local address the routing picks for it,
// and the first controller accepted is connected as by ConnectController.
ResultCode ConnectTo(Library& library, const ConnectPlace& place, const char* serialFilter,
                     std::int32_t cyclePeriod, std::int32_t linkTimeout, ExchangeHandOff& handOff);

// Searches the adapters last to first and connects to the first compatible
// controller: session opened, then the download tried up to ten times.
// A controller another context of the process holds is passed over.
ResultCode ConnectController(Library& library, std::uint32_t filter, std::int32_t cyclePeriod,
                             std::int32_t linkTimeout, ExchangeHandOff& handOff);

}  // namespace trelk
