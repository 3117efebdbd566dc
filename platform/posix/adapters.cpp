/*
 * Walks the system's address list once and copies out the IPv4 address and netmask of interfaces
 * that are up, telling repeated interfaces apart by name.
 */
#include "platform/adapters.h"

#include <cstring>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace trelk::platform {

int ListAdapters(AdapterAddress* entries, int capacity) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return 0;
    int count = 0;
    // These pointers lead into list, so they may be used only until freeifaddrs.
    const char* taken[64] = {};
    int takenCount = 0;
    for (ifaddrs* item = list; item != nullptr && count < capacity; item = item->ifa_next) {
        if (item->ifa_addr == nullptr || item->ifa_addr->sa_family != AF_INET) continue;
        if (!(item->ifa_flags & IFF_UP)) continue;
        bool seen = false;
        for (int i = 0; i < takenCount; ++i) seen = seen || std::strcmp(taken[i], item->ifa_name) == 0;
        if (seen) continue;  // only an interface's first address counts
        if (takenCount < 64) taken[takenCount++] = item->ifa_name;
        std::uint32_t address = reinterpret_cast<const sockaddr_in*>(item->ifa_addr)->sin_addr.s_addr;
        if (address == 0) continue;
        std::uint32_t netmask = item->ifa_netmask
                                    ? reinterpret_cast<const sockaddr_in*>(item->ifa_netmask)->sin_addr.s_addr
                                    : 0;
        entries[count++] = AdapterAddress{address, netmask};
    }
    ::freeifaddrs(list);
    return count;
}

}  // namespace trelk::platform
