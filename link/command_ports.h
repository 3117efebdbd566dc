#pragma once
// Acknowledged commands, each from a port of its own. The controller's answers name
// no command and go to the port the command came from, so a command sent from a
// port that carried no earlier command can only take its own answer there: a copy
// of an earlier answer, or one that comes late, goes to the earlier command's port,
// however soon after it the next command waits.
#include <cstddef>
#include <cstdint>

#include "base/link_record.h"

namespace trelk {

// How many of the last commands' ports a new socket's port must differ from: a
// quarter of the range the ports are drawn from (49152-60999).
inline constexpr std::size_t RECENT_COMMAND_PORTS = 2048;

// Makes the endpoint's socket one that no acknowledged command went from: the spare
// bound while the last command waited, else a new one. The socket the last command
// went from is kept until the next wait closes it. False when no socket can be
// bound (openFailure says why): then the command must not be sent.
bool TakeUnusedSocket(UdpEndpoint& endpoint);

// Records that an acknowledged command went out from the endpoint's socket: its
// port is barred for every later command's socket.
void MarkCommandSent(UdpEndpoint& endpoint);

// While a command waits for its answer: closes the socket the command before it
// went from and binds the spare for the next one, on a port drawn at random that
// none of the recent commands went from. Leaves no spare when none can be bound.
void PrepareSpare(UdpEndpoint& endpoint);

}  // namespace trelk
