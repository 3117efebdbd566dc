/*
 * Runs data exchanges for a context, on the caller's call or on the context's own thread, and
 * turns what each one changed into link events. Both routes meet in one function that marks the
 * notifier, exchanges, and hands the outcome to the link watch, which fills the event queue. The
 * thread's cycle does this while online and otherwise tries a due reconnection. The link, watch
 * and reconnect schedule are shared with the command path, so the cycle touches them under the
 * exchange lock.
 */
#include "api/event_watch.h"

#include "api/export_guard.h"
#include "commands/motion.h"
#include "link/data_exchange.h"
#include "link/link_events.h"
#include "orchestration/reconnection.h"
#include "status/status_queries.h"

namespace trelk {

// The caller takes postMark before its command runs; a mark taken afterwards would miss the text
// the command posted.
void WatchAfterCommand(Library& library, std::uint64_t postMark) {
    CallOutcome outcome;
    outcome.firstText = FirstPostedSince(library.notifier, postMark);
    WatchLink(library.watch, library.state.link, library.state.status, outcome, library.events);
}

ResultCode ExchangeAndWatch(Library& library) {
    ControllerState& state = library.state;
    CallOutcome outcome;
    outcome.exchanged = true;
    // Read before the exchange, which is handed the same status record and may change it.
    outcome.disarmRequestedBefore = state.status.disarmRequested;
    const std::uint64_t postMark = PostMark(library.notifier);
    const ResultCode result = DataExchange(state.link, state.status, state.counterFrequency, library.notifier);
    outcome.exchangeResult = result;
    outcome.firstText = FirstPostedSince(library.notifier, postMark);
    WatchLink(library.watch, state.link, state.status, outcome, library.events);
    return result;
}

ResultCode CallersDataExchange(Library& library) {
    // With the thread running but the link down, the call falls through, so the caller gets the
    // exchange's own result instead of RESULT_OK.
    if (library.exchangeThread.Running() && library.state.link.online) return RESULT_OK;
    return ExchangeAndWatch(library);
}

void StopExchangeThread(Library& library, ExchangeHandOff& handOff) {
    if (!library.exchangeThread.Running()) return;
    // The scope has to outlive Stop: a cycle waiting for the exchange lock could otherwise never
    // finish and be joined.
    const ExchangeHandOff::Scope exchangeRuns = handOff.LetExchangeRun();
    library.exchangeThread.Stop();
}

ResultCode CancelAndWatch(Library& library, std::uint32_t axis, std::int32_t cancelOption, ExchangeHandOff& handOff) {
    const ResultCode result =
        CancelMove(library.state.link, library.state.status, axis, cancelOption, library.notifier, handOff);
    // A cancel that did not return RESULT_OK leaves the watch as it was.
    if (result == RESULT_OK) NoteCancel(library.watch, axis);
    return result;
}

void ExchangeCycle(Library& library) {
    {
        const std::lock_guard<std::mutex> exchange(library.exchangeLock);
        if (library.state.link.online) {
            const std::int32_t result =
                ShieldedCall(library.notifier, "zelxAPIStartExchange", [&] { return ExchangeAndWatch(library); });
            // The link was up on entry, so being offline here means this very exchange dropped it,
            // and its result goes along as the cause.
            if (!library.state.link.online)
                NoteLinkDrop(library, static_cast<ResultCode>(result), ReconnectSchedule::Clock::now());
            return;
        }
        // Offline it waits for the next connect without a word each period, unless an attempt of its own is due.
        if (!library.reconnect.schedule.Due(ReconnectSchedule::Clock::now())) return;
    }
    // The block above has released the exchange lock, which is not recursive and is taken again
    // below once the attempt has succeeded.
    const std::uint64_t postMark = PostMark(library.notifier);
    if (!ReconnectWhenDue(library)) return;
    // The link up of a successful attempt is reported as a command's would be.
    const std::lock_guard<std::mutex> exchange(library.exchangeLock);
    ShieldedCall(library.notifier, "zelxAPIStartExchange", [&] {
        WatchAfterCommand(library, postMark);
        return RESULT_OK;
    });
}

std::int32_t StartExchangeThread(Library& library, std::uint32_t periodMicroseconds, std::uint32_t flags) {
    const bool realtime = (flags & TRELK_EXCHANGE_REALTIME) != 0;
    {
        const std::lock_guard<std::mutex> exchange(library.exchangeLock);
        library.reconnect.enabled = (flags & TRELK_EXCHANGE_RECONNECT) != 0;
        if (!library.reconnect.enabled) library.reconnect.schedule.Stop();
    }
    const CyclicThread::Started started =
        library.exchangeThread.Start(periodMicroseconds, realtime, [&library] { ExchangeCycle(library); });
    if (!started.started) {
        PostNotification(library.notifier, "ERROR: zelxAPIStartExchange Failed. No thread could be made");
        return RESULT_INTERNAL_ERROR;
    }
    // A refusal text has two meanings: without the grant it explains the missing real-time
    // scheduling, with it the unlocked memory. Either way the thread runs and the call succeeds.
    if (realtime && !started.realtimeGranted) {
        PostNotification(library.notifier, "WARNING: Exchange thread runs without real-time scheduling (%s)",
                         started.realtimeRefusal.c_str());
    } else if (realtime && !started.realtimeRefusal.empty()) {
        PostNotification(library.notifier, "WARNING: Exchange thread runs with real-time scheduling, its memory not locked (%s)",
                         started.realtimeRefusal.c_str());
    }
    return RESULT_OK;
}

ResultCode ReadLinkStatistics(Library& library, TRELKLinkStatistics* statistics) {
    // GetLinkStatistics sees only library.state, so the thread's and queue's figures are copied in
    // there first.
    ExchangeThreadStatistics& exchange = library.state.link.statistics.exchange;
    exchange.thread = library.exchangeThread.Figures();
    exchange.eventsDropped = library.events.Dropped();
    return GetLinkStatistics(library.state, statistics);
}

}  // namespace trelk
