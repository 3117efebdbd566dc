#pragma once
// The context's link events, its own exchange thread and what they add to the
// link statistics: the glue between the paths and base/event_queue.h,
// base/cyclic_thread.h and link/link_events.h.
#include <cstdint>

#include "TRELKMotionControlAPI.h"
#include "base/library.h"
#include "base/path_locks.h"
#include "base/result_codes.h"

namespace trelk {

// One data exchange and the events it brought, with the exchange lock held.
ResultCode ExchangeAndWatch(Library& library);

// zelCmdDataExchange: while the library's own thread runs and the link is up it
// sends nothing; otherwise ExchangeAndWatch.
ResultCode CallersDataExchange(Library& library);

// Ends the exchange thread from the command path: its cycle takes the exchange
// lock, so the lock is let go while it is joined.
void StopExchangeThread(Library& library, ExchangeHandOff& handOff);

// zelCmdCancelMove, its acknowledged cancel noted for the axis's move-finished event.
ResultCode CancelAndWatch(Library& library, std::uint32_t axis, std::int32_t cancelOption, ExchangeHandOff& handOff);

// One cycle of the library's exchange thread: the exchange (while online) under
// the exchange lock; with reconnection on, a drop noted and, while offline, the
// attempt that is due (orchestration/reconnection.h), its link-up reported.
void ExchangeCycle(Library& library);

// Starts (or starts again) the context's exchange thread; posts what real-time
// scheduling it was refused.
std::int32_t StartExchangeThread(Library& library, std::uint32_t periodMicroseconds, std::uint32_t flags);

// The link statistics with the exchange thread's and the event queue's figures.
ResultCode ReadLinkStatistics(Library& library, TRELKLinkStatistics* statistics);

inline constexpr std::uint32_t MIN_EXCHANGE_PERIOD_MICROSECONDS = 100;
inline constexpr std::uint32_t MAX_EXCHANGE_PERIOD_MICROSECONDS = 1'000'000;

}  // namespace trelk
