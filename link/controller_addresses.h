#pragma once
// The caller's list of where its controllers are: addresses of controllers,
// directed broadcasts, or host names the system resolves.
#include <cstdint>
#include <optional>
#include <vector>

#include "base/notifications.h"

namespace trelk {

inline constexpr int MAX_CONTROLLER_ADDRESSES = 16;

// The comma-separated entries of text as addresses (network byte order), in their
// order. An entry of digits and dots must be a dotted IPv4 address other than
// 0.0.0.0; any other entry is a host name, resolved by the system to its first IPv4
// address. Spaces around an entry are allowed. An entry that is empty, not an
// address or not resolvable, or more than MAX_CONTROLLER_ADDRESSES entries: nothing,
// with a notification to notifier that names the entry (exportName opens it).
// Null or blank text: an empty list (the broadcast on every adapter).
std::optional<std::vector<std::uint32_t>> ResolveControllerAddresses(const char* text, const char* exportName,
                                                                     Notifier& notifier);

}  // namespace trelk
