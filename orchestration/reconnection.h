#pragma once
// Connecting again by itself after the data exchange dropped the link: what the
// context's exchange thread does while offline when it was started to
// (TRELK_EXCHANGE_RECONNECT). It connects as the last successful connect did
// (the same controller list, serial filter, cycle period and link timeout), never
// takes a controller over, downloads the configuration again (which disarms) and
// never arms. Each step is posted, and so reaches the events too.
#include <chrono>
#include <cstdint>

#include "base/library.h"
#include "base/path_locks.h"
#include "base/reconnect_policy.h"
#include "base/result_codes.h"

namespace trelk {

// A connect succeeded: a reconnection asks for the same. Command path.
void RememberConnect(Library& library, const ConnectRequest& request);

// The data exchange ended with result and the link offline: with reconnection on,
// a drop worth it (told by the silence since the newest status reply the session
// committed) schedules the first attempt, and the decision is posted. Exchange lock held.
void NoteLinkDrop(Library& library, ResultCode exchangeResult, ReconnectSchedule::Clock::time_point now);

// One attempt, on the command path (command lock and the exchange lock handed off
// as a command's): RESULT_OK once connected and configured; a session opened whose
// download failed is closed again (RESULT_CONFIG_ERROR).
ResultCode ConnectAgain(Library& library, ExchangeHandOff& handOff);

// What the exchange thread runs while offline: the attempt that is due, if a
// caller's own command is not under way (the caller is in charge then), with its
// outcome posted and the next attempt scheduled. Takes the locks itself; true
// when an attempt ran.
bool ReconnectWhenDue(Library& library);

}  // namespace trelk
