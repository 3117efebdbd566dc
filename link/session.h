#pragma once
// The session with an accepted controller: opening it, completing it once the
// configuration is down, and letting go of the link.
#include <cstdint>

#include "base/link_record.h"
#include "base/notifications.h"
#include "base/path_locks.h"
#include "base/status_image.h"
#include "base/wire_record.h"
#include "link/discovery.h"

namespace trelk {

inline constexpr std::size_t SESSION_REQUEST_LENGTH = 32;

// The session request: opening (a session and the cycle period, then the device
// information reply's bytes 16-31, as the controller expects them) and closing (all
// zero after the header).
#define TRELK_SESSION_REQUEST_FIELDS(FIELD, R)        \
    FIELD(R, std::uint32_t, magic, , 0)               \
    FIELD(R, std::uint32_t, code, , 4)                \
    FIELD(R, std::uint32_t, sessionId, , 8)           \
    FIELD(R, std::uint32_t, cyclePeriod, , 12)        \
    FIELD(R, std::uint8_t, deviceInfoTail, [16], 16)

struct SessionRequest {
    TRELK_SESSION_REQUEST_FIELDS(TRELK_WIRE_MEMBER, SessionRequest)
};
TRELK_WIRE_LAYOUT_CHECKS(TRELK_SESSION_REQUEST_FIELDS, SessionRequest, SESSION_REQUEST_LENGTH)

inline void Encode(const SessionRequest& value, wire::Bytes bytes) {
    TRELK_SESSION_REQUEST_FIELDS(TRELK_WIRE_PUT, SessionRequest)
}

// Goes online with the controller whose device information reply holds: opens
// the cyclic endpoint, posts the banner, draws a session id and sends the session
// open (built in reply, whose tail it carries), then pauses 50 ms, letting the
// exchange path run. The link timeout (its low 16 bits) and the reply time (now)
// are this connect's from here on, so that the data exchange watches the link
// during the download already.
// False when no cyclic endpoint can be bound: without it no session can be opened
// and no status exchanged, so the link stays offline; the failure is posted with the
// system's reason, the command endpoint is released and the controller's claim given up.
bool OpenSession(LinkRecord& link, std::uint8_t (&reply)[DEVICE_INFO_LENGTH], std::int32_t cyclePeriod,
                 std::int32_t linkTimeout, std::uint32_t now, Notifier& notifier,
                 ExchangeHandOff& handOff);

// A download succeeded on a session awaiting its configuration: the serial number
// and cycle period of the connect that opened it are taken, and the reply time
// starts again at now (no exchange ran on the caller's thread meanwhile).
void CompleteSession(LinkRecord& link, std::uint32_t now);

// Every download attempt failed: the link stays up, still awaiting its
// configuration; the reply time starts again at now, as on success.
void LeaveSessionUnconfigured(LinkRecord& link, std::uint32_t now);

// Session close (if a cyclic endpoint exists), endpoints released, link state and
// the committed status cleared. A command endpoint on which a command waits
// meanwhile (the data exchange dropping the link) is retired instead: marked, and
// kept in retiredCommandEndpoint until the command path's call ends. The
// controller's claim is given up.
//
// The session close carries no session id of its own (0 closes whatever session the
// controller holds), so it is left out when the controller already answers for
// another session: that session is another host's (or the controller's after a power
// cycle), and closing it would take the controller from under that host.
enum class SessionClose { SEND, LEAVE_OUT };
void DisconnectController(LinkRecord& link, StatusRecord& status, Notifier& notifier,
                          SessionClose close = SessionClose::SEND);

}  // namespace trelk
