#include "link/link_events.h"

#include <cstdio>

namespace trelk {

namespace {

bool NewlySet(std::uint32_t previous, std::uint32_t next, std::uint32_t bits) {
    return (previous & bits) == 0 && (next & bits) != 0;
}

bool InMotion(const StatusImage& image, int axis) {
    return (image.statusFlags & (1u << (STATUS_MOTION_SHIFT + static_cast<unsigned>(axis)))) != 0;
}

std::uint32_t LinkDownCause(const CallOutcome& outcome) {
    if (!outcome.exchanged) return TRELK_CAUSE_DISCONNECT;
    switch (outcome.exchangeResult) {
        case RESULT_OFFLINE:
            return TRELK_CAUSE_LINK_TIMEOUT;
        case RESULT_CONTROLLER_ERROR:
            return TRELK_CAUSE_FIRMWARE_REFUSED;
        case RESULT_SESSION_MISMATCH:
            return TRELK_CAUSE_SESSION_MISMATCH;
        default:
            return TRELK_CAUSE_DISCONNECT;
    }
}

// Why the controller disarmed, as the status it disarmed with shows it; the first
// the disarm notifications name comes first here too.
EventRecord Disarmed(const StatusImage& previous, const StatusImage& next, const CallOutcome& outcome) {
    EventRecord event;
    event.kind = TRELK_EVENT_DISARMED;
    event.text = outcome.firstText;
    const std::uint32_t followErrors = (next.statusFlags >> STATUS_FOLLOW_ERROR_SHIFT) & 0xFFu;
    const std::uint32_t limits = next.faultFlags & 0xFFFFu;
    if (followErrors != 0) {
        event.cause = TRELK_CAUSE_FOLLOWING_ERROR;
        event.axis = __builtin_ctz(followErrors);
    } else if (NewlySet(previous.statusFlags, next.statusFlags, STATUS_ESTOP)) {
        event.cause = TRELK_CAUSE_ESTOP;
    } else if ((previous.statusFlags & STATUS_CONTROLLER_LINK_TIMEOUT) != 0 ||
               (next.statusFlags & STATUS_CONTROLLER_LINK_TIMEOUT) != 0 ||
               NewlySet(previous.faultFlags, next.faultFlags, FAULT_DAC_WATCHDOG)) {
        event.cause = TRELK_CAUSE_WATCHDOG;
    } else if (NewlySet(previous.faultFlags, next.faultFlags, 0xFFFFu)) {
        event.cause = TRELK_CAUSE_LIMIT_SWITCH;
        event.axis = __builtin_ctz(limits) % AXIS_COUNT;
    } else if (outcome.disarmRequestedBefore) {
        event.cause = TRELK_CAUSE_HOST;
    } else {
        event.cause = TRELK_CAUSE_OTHER;
    }
    return event;
}

void WatchMoves(LinkWatch& seen, const StatusImage& next, bool disarmedNow, EventQueue& events) {
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << axis);
        const bool was = InMotion(seen.image, axis);
        const bool is = InMotion(next, axis);
        if (!was && is) seen.cancelled = static_cast<std::uint8_t>(seen.cancelled & ~bit);
        // A motion that began and ended between two watches shows as a new sequence id at rest.
        const bool ended = (was && !is) || (!was && !is && next.sequenceId[axis] != seen.image.sequenceId[axis]);
        if (!ended) continue;
        EventRecord event;
        event.kind = TRELK_EVENT_MOVE_FINISHED;
        event.axis = axis;
        event.sequenceId = next.sequenceId[axis];
        const bool cancelled = (seen.cancelled & bit) != 0;
        event.cause = disarmedNow || cancelled || next.armed == 0 ? TRELK_CAUSE_CUT_SHORT : TRELK_CAUSE_DONE;
        event.result = disarmedNow || (next.armed == 0 && !cancelled) ? RESULT_CONTROLLER_ERROR : RESULT_OK;
        seen.cancelled = static_cast<std::uint8_t>(seen.cancelled & ~bit);
        events.Push(std::move(event));
    }
}

}  // namespace

void WatchLink(LinkWatch& seen, const LinkRecord& link, const StatusRecord& status, const CallOutcome& outcome,
               EventQueue& events) {
    const bool sessionChanged = seen.online && link.online && seen.sessionId != link.sessionId;
    if (seen.online && (!link.online || sessionChanged)) {
        EventRecord down;
        down.kind = TRELK_EVENT_LINK_DOWN;
        down.cause = LinkDownCause(outcome);
        down.result = down.cause == TRELK_CAUSE_DISCONNECT ? RESULT_OK : outcome.exchangeResult;
        down.text = outcome.firstText;
        events.Push(std::move(down));
    }
    if (!link.online) {
        // The status went with the link: nothing of it is reported as disarmed or finished.
        seen = LinkWatch{};
        return;
    }
    if (!seen.online || sessionChanged) {
        EventRecord up;
        up.kind = TRELK_EVENT_LINK_UP;
        char serial[16];
        // Until its configuration is down the session's serial number waits as the opening one.
        const std::uint32_t number = link.awaitingConfiguration ? link.openingSerialNumber : link.serialNumber;
        std::snprintf(serial, sizeof serial, "%x", static_cast<unsigned>(number));
        up.text = serial;
        events.Push(std::move(up));
        seen = LinkWatch{};
        seen.online = true;
        seen.sessionId = link.sessionId;
    }
    const StatusImage& next = status.image;
    if (!seen.haveStatus) {
        if (link.statistics.connection.repliesCommitted == 0) return;
        // The session's first status: its motions are where things stand, not news;
        // its arm state is.
        seen.haveStatus = true;
        seen.image = next;
        seen.image.armed = 0;
    }
    // The status first, then what it shows: a reader of each status has read the one
    // that shows a disarm before the disarm is reported.
    const std::uint32_t committed = link.statistics.connection.repliesCommitted;
    if (committed != seen.repliesCommitted && events.Wants(TRELK_EVENT_STATUS)) {
        EventRecord statusEvent;
        statusEvent.kind = TRELK_EVENT_STATUS;
        events.Push(std::move(statusEvent));
    }
    seen.repliesCommitted = committed;
    const bool disarmedNow = seen.image.armed != 0 && next.armed == 0;
    if (seen.image.armed == 0 && next.armed != 0) {
        EventRecord armed;
        armed.kind = TRELK_EVENT_ARMED;
        events.Push(std::move(armed));
    }
    WatchMoves(seen, next, disarmedNow, events);
    if (disarmedNow) events.Push(Disarmed(seen.image, next, outcome));
    seen.image = next;
}

void NoteCancel(LinkWatch& seen, std::uint32_t axis) {
    if (axis < AXIS_COUNT) seen.cancelled = static_cast<std::uint8_t>(seen.cancelled | (1u << axis));
}

}  // namespace trelk
