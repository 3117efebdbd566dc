#pragma once
// What the controller's refusal error codes mean, as docs/protocol.md lists them,
// so that a refusal reads as a reason and not only as a number.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/trelkctl/output.h"

namespace trelkctl {

// The meaning of a documented error code; "" for any other.
std::string RefusalMeaning(std::uint32_t code);

// The library's unread notifications, newest first; reading consumes them.
std::vector<std::string> UnreadNotifications();

// Without the library's console (under --json) nothing shows the notifications as they
// are posted: from now on every one read is also written to output, oldest first, as
// "[HH:MM:SS] text". DrainNotifications reads what is unread, for that echo.
void EchoNotifications(Output& output);
void DrainNotifications();

}  // namespace trelkctl
