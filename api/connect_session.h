#pragma once
// Connecting: discover the controller, open the session, download the configuration.
#include <cstdint>

#include "base/library.h"
#include "base/result_codes.h"

namespace trelk {

// zelAPIConnect: refuses while online ("already Online"), but on a session whose
// download never succeeded runs the download attempts again and returns their
// result; else parses the serial filter, then connects.
ResultCode Connect(Library& library, const char* serialFilter, std::int32_t cyclePeriod, std::int32_t linkTimeout);

// Searches the adapters last to first and connects to the first compatible
// controller: session opened, then the download tried up to ten times.
ResultCode ConnectController(Library& library, std::uint32_t filter, std::int32_t cyclePeriod,
                             std::int32_t linkTimeout);

}  // namespace trelk
