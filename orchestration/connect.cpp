#include "orchestration/connect.h"

#include "base/millisecond_clock.h"
#include "base/notifications.h"
#include "link/discovery.h"
#include "link/serial_filter.h"
#include "link/session.h"
#include "orchestration/download.h"
#include "platform/clock.h"

namespace trelk {

namespace {
// The download tried up to ten times on a session that awaits its configuration.
ResultCode RunDownloadAttempts(Library& library, ExchangeHandOff& handOff) {
    LinkRecord& link = library.state.link;
    bool downloaded = false;
    for (int attempt = 0; attempt < link.waits.downloadAttempts && !downloaded; ++attempt) {
        downloaded = DownloadConfig(library, handOff) == RESULT_OK;
        if (!downloaded) {
            const ExchangeHandOff::Scope exchangeRuns = handOff.LetExchangeRun();
            platform::SleepMilliseconds(link.waits.downloadRetryPauseMilliseconds);
        }
        // A data exchange on another thread dropped the new link (its notification
        // says why); there is nothing left to download to.
        if (!link.online) return RESULT_OFFLINE;
    }
    // The link stays up without a configuration: the caller may load one and
    // download, or connect again, which runs these attempts again.
    if (!downloaded) {
        LeaveSessionUnconfigured(link, MillisecondClock(library.state));
        return RESULT_CONFIG_ERROR;
    }
    return RESULT_OK;
}

ResultCode StartSession(Library& library, std::uint8_t (&reply)[DEVICE_INFO_LENGTH], std::int32_t cyclePeriod,
                        std::int32_t linkTimeout, ExchangeHandOff& handOff) {
    if (!OpenSession(library.state.link, reply, cyclePeriod, linkTimeout, MillisecondClock(library.state),
                     library.notifier, handOff))
        return RESULT_OFFLINE;
    return RunDownloadAttempts(library, handOff);
}
}  // namespace

ResultCode Connect(Library& library, const char* serialFilter, std::int32_t cyclePeriod, std::int32_t linkTimeout,
                   ExchangeHandOff& handOff) {
    if (library.state.link.online) {
        // A session whose download never succeeded is not a connection yet.
        if (library.state.link.awaitingConfiguration) return RunDownloadAttempts(library, handOff);
        PostNotification(library.notifier, "Morvo is already Online");
        return RESULT_OK;
    }
    const std::optional<std::uint32_t> filter = ParseSerialFilter(serialFilter);
    if (!filter) {
        PostNotification(library.notifier,
                         "ERROR: Connection Failed. Serial number filter '%s' is not a hexadecimal number",
                         serialFilter);
        return RESULT_INVALID_ARGUMENT;
    }
    return ConnectController(library, *filter, cyclePeriod, linkTimeout, handOff);
}

ResultCode ConnectController(Library& library, std::uint32_t filter, std::int32_t cyclePeriod,
                             std::int32_t linkTimeout, ExchangeHandOff& handOff) {
    platform::AdapterAddress adapters[MAX_ADAPTERS];
    const int count = EnumerateAdapters(adapters);
    for (int i = count - 1; i >= 0; --i) {
        std::uint8_t reply[DEVICE_INFO_LENGTH] = {};
        switch (SearchAdapter(library.state.link, adapters[i], filter, reply, library.notifier, handOff)) {
            case SEARCH_ACCEPTED:
                return StartSession(library, reply, cyclePeriod, linkTimeout, handOff);
            case SEARCH_INCOMPATIBLE:
                return RESULT_OFFLINE;
            case SEARCH_NOTHING_ACCEPTED:
                break;
        }
    }
    return RESULT_OFFLINE;
}

}  // namespace trelk
