#include "orchestration/connect.h"

#include <optional>
#include <vector>

#include "base/millisecond_clock.h"
#include "base/notifications.h"
#include "link/controller_addresses.h"
#include "link/discovery.h"
#include "link/dotted_address.h"
#include "link/serial_filter.h"
#include "link/session.h"
#include "orchestration/download.h"
#include "orchestration/reconnection.h"
#include "platform/address_lookup.h"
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
    const ResultCode result = RunDownloadAttempts(library, handOff);
    // A program whose controller was taken over lets go of the host's lock once its
    // exchange sees the new session; by the end of the download it usually has.
    LinkRecord& link = library.state.link;
    if (link.online && link.claims != nullptr) link.claims->TakeHostLockAgain(&link);
    return result;
}

// Searches the targets in their order: the first controller accepted is connected;
// an incompatible one ends the search.
ResultCode SearchInTurn(Library& library, const std::vector<SearchTarget>& targets, std::uint32_t filter,
                        std::int32_t cyclePeriod, std::int32_t linkTimeout, ExchangeHandOff& handOff) {
    for (const SearchTarget& target : targets) {
        std::uint8_t reply[DEVICE_INFO_LENGTH] = {};
        switch (SearchAdapter(library.state.link, target, filter, reply, library.notifier, handOff)) {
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

// The plain connect's search: a broadcast on each adapter, last to first.
std::vector<SearchTarget> BroadcastTargets(bool takeOver) {
    platform::AdapterAddress adapters[MAX_ADAPTERS];
    std::vector<SearchTarget> targets;
    for (int i = EnumerateAdapters(adapters) - 1; i >= 0; --i) {
        targets.push_back(BroadcastTarget(adapters[i]));
        targets.back().takeOver = takeOver;
    }
    return targets;
}

// The listed addresses in their order, each from the local address the routing
// picks for it; routed, a controller may sit on any network, so no same-network
// test (netmask 0). An address without a route is left out, with a notification.
std::vector<SearchTarget> ListedTargets(const std::vector<std::uint32_t>& addresses, bool takeOver,
                                        Notifier& notifier) {
    std::vector<SearchTarget> targets;
    for (const std::uint32_t destination : addresses) {
        SearchTarget target;
        target.destination = destination;
        target.takeOver = takeOver;
        if (platform::RouteSourceAddress(destination, target.adapter.address)) {
            targets.push_back(target);
        } else {
            PostNotification(notifier, "ERROR: Connection Failed. This host has no route to %s",
                             FormatDottedAddress(destination).c_str());
        }
    }
    return targets;
}

// What every connect does before it searches: nothing while online, the serial filter read.
std::optional<ResultCode> RefuseOrFinish(Library& library, ExchangeHandOff& handOff) {
    if (!library.state.link.online) return std::nullopt;
    // A session whose download never succeeded is not a connection yet.
    if (library.state.link.awaitingConfiguration) return RunDownloadAttempts(library, handOff);
    PostNotification(library.notifier, "Morvo is already Online");
    return RESULT_OK;
}

std::optional<std::uint32_t> ReadFilter(Library& library, const char* serialFilter) {
    const std::optional<std::uint32_t> filter = ParseSerialFilter(serialFilter);
    if (!filter)
        PostNotification(library.notifier,
                         "ERROR: Connection Failed. Serial number filter '%s' is not a hexadecimal number",
                         serialFilter);
    return filter;
}
}  // namespace

ResultCode Connect(Library& library, const char* serialFilter, std::int32_t cyclePeriod, std::int32_t linkTimeout,
                   ExchangeHandOff& handOff) {
    if (const std::optional<ResultCode> done = RefuseOrFinish(library, handOff)) return *done;
    const std::optional<std::uint32_t> filter = ReadFilter(library, serialFilter);
    if (!filter) return RESULT_INVALID_ARGUMENT;
    const ResultCode result = ConnectController(library, *filter, cyclePeriod, linkTimeout, handOff);
    if (result == RESULT_OK) RememberConnect(library, ConnectRequest{"", serialFilter, cyclePeriod, linkTimeout, false});
    return result;
}

ResultCode ConnectTo(Library& library, const ConnectPlace& place, const char* serialFilter,
                     std::int32_t cyclePeriod, std::int32_t linkTimeout, ExchangeHandOff& handOff) {
    if (const std::optional<ResultCode> done = RefuseOrFinish(library, handOff)) return *done;
    const std::optional<std::uint32_t> filter = ReadFilter(library, serialFilter);
    if (!filter) return RESULT_INVALID_ARGUMENT;
    std::optional<std::vector<std::uint32_t>> addresses;
    {
        // A host name may wait for the name service: the exchange path runs meanwhile.
        const ExchangeHandOff::Scope exchangeRuns = handOff.LetExchangeRun();
        addresses = ResolveControllerAddresses(place.controllers, "zelxAPIConnectTo", library.notifier);
    }
    if (!addresses) return RESULT_INVALID_ARGUMENT;
    const std::vector<SearchTarget> targets = addresses->empty()
                                                  ? BroadcastTargets(place.takeOver)
                                                  : ListedTargets(*addresses, place.takeOver, library.notifier);
    const ResultCode result = SearchInTurn(library, targets, *filter, cyclePeriod, linkTimeout, handOff);
    if (result == RESULT_OK) {
        RememberConnect(library, ConnectRequest{place.controllers ? place.controllers : "", serialFilter, cyclePeriod,
                                                linkTimeout, place.takeOver});
    }
    return result;
}

ResultCode ConnectController(Library& library, std::uint32_t filter, std::int32_t cyclePeriod,
                             std::int32_t linkTimeout, ExchangeHandOff& handOff) {
    return SearchInTurn(library, BroadcastTargets(false), filter, cyclePeriod, linkTimeout, handOff);
}

}  // namespace trelk
