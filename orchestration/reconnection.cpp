/*
 * Connects again by itself after the data exchange has lost the link. A successful connect leaves
 * its request here; NoteLinkDrop decides from the kind of drop whether to start the schedule, and
 * ReconnectWhenDue, called repeatedly, makes an attempt once one is due. ConnectAgain replays the
 * request through ConnectTo, so an attempt passes the same search, session and download as a
 * caller's connect. A failed attempt sets the next wait; a success, or a link found online, stops
 * the schedule.
 */
#include "orchestration/reconnection.h"

#include "orchestration/connect.h"
#include "base/millisecond_clock.h"
#include "base/notifications.h"
#include "base/product.h"
#include "link/session.h"

namespace trelk {

namespace {
// The three named codes are the failures ConnectTo returns. A download refused for another reason,
// such as RESULT_WRONG_ARM_STATE, arrives as RESULT_CONFIG_ERROR once the download attempts are
// used up.
const char* ResultWords(ResultCode result) {
    switch (result) {
        case RESULT_OFFLINE:
            return "no controller answered";
        case RESULT_CONFIG_ERROR:
            return "the configuration could not be downloaded";
        case RESULT_INVALID_ARGUMENT:
            return "the controller list cannot be used";
        default:
            return "the connect failed";
    }
}

// Marks an attempt under way for as long as it runs, however it ends.
class Attempting {
public:
    explicit Attempting(std::atomic<bool>& flag) : flag_(flag) { flag_.store(true); }
    ~Attempting() { flag_.store(false); }
    Attempting(const Attempting&) = delete;
    Attempting& operator=(const Attempting&) = delete;

private:
    std::atomic<bool>& flag_;
};

double Seconds(std::chrono::milliseconds wait) { return static_cast<double>(wait.count()) / 1000.0; }
}  // namespace

// Connect and ConnectTo call this only after RESULT_OK, so a failed connect leaves the earlier
// request in place.
void RememberConnect(Library& library, const ConnectRequest& request) { library.reconnect.request = request; }

void NoteLinkDrop(Library& library, ResultCode exchangeResult, ReconnectSchedule::Clock::time_point now) {
    ReconnectState& reconnect = library.reconnect;
    if (!reconnect.enabled || !reconnect.request) return;
    // The silence below is in milliseconds: a clock at 5,250,000 microseconds and a newest reply
    // at 5,000,000 give 250.
    const ConnectionStatistics& connection = library.state.link.statistics.connection;
    // No reply of the session at all: the controller answered for another one from the start.
    const std::uint32_t silence =
        connection.replyCommitted
            ? static_cast<std::uint32_t>(
                  (MicrosecondClock(library.state.counterFrequency) - connection.newestReplyMicroseconds) / 1000)
            : 0;
    const LinkDrop drop = ClassifyLinkDrop(exchangeResult, silence, library.state.link.cyclePeriod);
    if (!ReconnectsAfter(drop)) {
        reconnect.schedule.Stop();
        PostNotification(library.notifier, "%s link lost (%s): not connecting again", PRODUCT_NAME,
                         LinkDropText(drop));
        return;
    }
    // Started before the notification, which reads the wait from the schedule.
    reconnect.schedule.Start(now);
    PostNotification(library.notifier, "%s link lost (%s): connecting again in %.1f s", PRODUCT_NAME,
                     LinkDropText(drop), Seconds(reconnect.schedule.Wait()));
}

ResultCode ConnectAgain(Library& library, ExchangeHandOff& handOff) {
    if (!library.reconnect.request) return RESULT_OFFLINE;
    // A copy, because ConnectTo gets pointers into its strings and replaces the stored request
    // when it succeeds. The replacement carries takeOver false, as passed here.
    const ConnectRequest request = *library.reconnect.request;
    // A reconnection never takes a controller from another program: that one is in charge now.
    const ConnectPlace place{request.controllers.c_str(), false};
    const ResultCode result = ConnectTo(library, place, request.serialFilter.c_str(), request.cyclePeriod,
                                        request.linkTimeout, handOff);
    // A session without its configuration is no connection to go on with.
    if (result == RESULT_CONFIG_ERROR && library.state.link.online)
        DisconnectController(library.state.link, library.state.status, library.notifier);
    // After a failed download the link is offline by now. Left online, it would make the next
    // ReconnectWhenDue stop the schedule as if the caller had connected.
    return result;
}

// Returns true when an attempt was made, whether or not it succeeded.
bool ReconnectWhenDue(Library& library) {
    using Clock = ReconnectSchedule::Clock;
    // Never waits for a running command: the call gives up and a later one tries again. The
    // command lock is taken before the exchange lock, and the schedule is read only with both
    // held.
    std::unique_lock<std::mutex> command(library.commandLock, std::try_to_lock);
    if (!command.owns_lock()) return false;
    std::unique_lock<std::mutex> exchange(library.exchangeLock);
    ReconnectState& reconnect = library.reconnect;
    if (!reconnect.schedule.Due(Clock::now())) return false;
    // The caller connected meanwhile.
    if (library.state.link.online) {
        reconnect.schedule.Stop();
        return false;
    }
    const unsigned attempt = reconnect.schedule.Attempt();
    PostNotification(library.notifier, "Connecting to %s again (attempt %u)", PRODUCT_NAME, attempt);
    ExchangeHandOff handOff(exchange, library.state.link);
    ResultCode result = RESULT_OFFLINE;
    {
        // The inner block ends the mark before the outcome is recorded and posted.
        const Attempting attempting(reconnect.attempting);
        result = ConnectAgain(library, handOff);
    }
    if (result == RESULT_OK) {
        reconnect.schedule.Stop();
        PostNotification(library.notifier,
                         "%s connected again (attempt %u): configuration downloaded, disarmed", PRODUCT_NAME, attempt);
        return true;
    }
    // The clock is read afresh, so the next wait counts from the end of this attempt and not from
    // its start.
    reconnect.schedule.Failed(Clock::now());
    PostNotification(library.notifier, "Connecting to %s again failed (attempt %u: %s); next attempt in %.1f s",
                     PRODUCT_NAME, attempt, ResultWords(result), Seconds(reconnect.schedule.Wait()));
    return true;
}

}  // namespace trelk
