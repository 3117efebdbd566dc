#pragma once
// The configuration download as an export runs it: the checks, the disarm, then the
// records (config/config_download.h sends them).
#include "base/library.h"
#include "base/path_locks.h"
#include "base/result_codes.h"

namespace trelk {

// zelAPIDownloadConfig, also run by the connection: a loaded configuration, then
// online, then disarmed (an armed controller is disarmed and refused), then a
// disarm and the configuration's records (none when the data exchange dropped
// the link during the disarm: RESULT_OFFLINE). The first success on a session that
// awaits its configuration completes the connection (link/session.h). The waits
// let the exchange run.
ResultCode DownloadConfig(Library& library, ExchangeHandOff& handOff);

}  // namespace trelk
