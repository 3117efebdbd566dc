#include "link/controller_addresses.h"

#include <string>
#include <string_view>

#include "platform/address_lookup.h"
#include "platform/udp_socket.h"

namespace trelk {

namespace {
std::string_view Trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

bool LooksNumeric(std::string_view entry) { return entry.find_first_not_of("0123456789.") == std::string_view::npos; }

std::optional<std::uint32_t> ResolveEntry(const std::string& entry, const char* exportName, Notifier& notifier) {
    std::uint32_t address = 0;
    if (entry.empty()) {
        PostNotification(notifier, "ERROR: %s Failed. The controller list has an empty entry", exportName);
        return std::nullopt;
    }
    // "10.2.0" would resolve as the system's shorthand for 10.2.0.0: a number is an address or nothing.
    if (LooksNumeric(entry)) {
        if (!platform::ParseIPv4(entry.c_str(), address) || address == 0) {
            PostNotification(notifier, "ERROR: %s Failed. Controller address '%s' is not an IPv4 address", exportName,
                             entry.c_str());
            return std::nullopt;
        }
        return address;
    }
    if (!platform::ResolveIPv4Name(entry.c_str(), address) || address == 0) {
        PostNotification(notifier, "ERROR: %s Failed. Controller host name '%s' does not resolve to an IPv4 address",
                         exportName, entry.c_str());
        return std::nullopt;
    }
    return address;
}
}  // namespace

std::optional<std::vector<std::uint32_t>> ResolveControllerAddresses(const char* text, const char* exportName,
                                                                     Notifier& notifier) {
    std::vector<std::uint32_t> addresses;
    if (text == nullptr || Trimmed(text).empty()) return addresses;
    std::string_view rest = text;
    while (true) {
        const std::size_t comma = rest.find(',');
        const std::optional<std::uint32_t> address =
            ResolveEntry(std::string(Trimmed(rest.substr(0, comma))), exportName, notifier);
        if (!address) return std::nullopt;
        addresses.push_back(*address);
        if (addresses.size() > static_cast<std::size_t>(MAX_CONTROLLER_ADDRESSES)) {
            PostNotification(notifier, "ERROR: %s Failed. The controller list has more than %d entries", exportName,
                             MAX_CONTROLLER_ADDRESSES);
            return std::nullopt;
        }
        if (comma == std::string_view::npos) return addresses;
        rest.remove_prefix(comma + 1);
    }
}

}  // namespace trelk
