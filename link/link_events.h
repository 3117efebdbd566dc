#pragma once
// The link's events (up, down, armed, disarmed, a move finished, a status
// committed), told from the state a path leaves against the state last seen. A
// path calls WatchLink at the end of its call, under the exchange lock, so each
// change is reported once, by the call that made it or saw it first.
#include <cstdint>
#include <string>

#include "base/event_queue.h"
#include "base/link_record.h"
#include "base/link_watch.h"
#include "base/status_image.h"

namespace trelk {

// What the call did that the state does not show.
struct CallOutcome {
    bool exchanged = false;                 // a data exchange ran in it
    std::int32_t exchangeResult = RESULT_OK;
    bool disarmRequestedBefore = false;     // status.disarmRequested as the exchange began
    std::string firstText;                  // the first notification the call posted
};

// Queues every change since seen into events and takes the state as seen.
void WatchLink(LinkWatch& seen, const LinkRecord& link, const StatusRecord& status, const CallOutcome& outcome,
               EventQueue& events);

// A cancel of axis was acknowledged: its motion's end is a cut-short one.
void NoteCancel(LinkWatch& seen, std::uint32_t axis);

}  // namespace trelk
