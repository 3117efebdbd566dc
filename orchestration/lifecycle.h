#pragma once
// A context's start (initialise) and its end (dispose).
#include "base/library.h"
#include "base/path_locks.h"
#include "base/result_codes.h"

namespace trelk {

// Releases both endpoints (nothing is sent), gives up the controller's claim and
// puts every member back to its default; counterFrequency and the claims record
// are kept.
void ResetControllerState(ControllerState& state);

// Back to the state of a fresh load, with the counter frequency read.
ResultCode InitializeLibrary(Library& library);

// zelAPIDisconnect: the session closed and the link released; attempts to connect
// again by itself end with it.
void DisconnectLibrary(Library& library);

// What a dispose does to the process's one console, and whether it pauses when
// the context was offline (it sent nothing, so nothing needs the time to arrive).
enum class ConsoleOnDispose { Release, Keep };
enum class PauseOnDispose { Always, OnlyIfOnline };

// Disarm, disconnect, console released (the default context only: another
// context's dispose leaves the process's console to it), one-second pause, which
// lets the exchange run.
ResultCode DisposeLibrary(Library& library, ExchangeHandOff& handOff, ConsoleOnDispose console,
                          PauseOnDispose pause = PauseOnDispose::Always);

}  // namespace trelk
