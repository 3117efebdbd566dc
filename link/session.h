#pragma once
// The session with an accepted controller: opening it, completing it once the
// configuration is down, and letting go of the link.
#include <cstdint>

#include "base/link_record.h"
#include "base/notifications.h"
#include "base/path_locks.h"
#include "base/status_image.h"
#include "link/discovery.h"

namespace trelk {

// Session datagram offsets (after the packet header).
inline constexpr std::size_t SESSION_ID = 8;
inline constexpr std::size_t SESSION_CYCLE_PERIOD = 12;
inline constexpr std::size_t SESSION_REQUEST_LENGTH = 32;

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
                 ExchangeHandOff& pauseLetsExchangeRun);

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
