#pragma once
// What the link's event watch (link/link_events.h) last saw of a context's link
// and status; kept with the context, under its exchange lock.
#include <cstdint>

#include "base/status_image.h"

namespace trelk {

struct LinkWatch {
    bool online = false;
    std::uint32_t sessionId = 0;
    bool haveStatus = false;  // a status of this session was committed
    std::uint32_t repliesCommitted = 0;
    StatusImage image{};
    // Axes whose motion a cancel was sent for since it began: its end is a cut-short one.
    std::uint8_t cancelled = 0;
};

}  // namespace trelk
