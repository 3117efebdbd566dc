#include "platform/adapters.h"

#include <winsock2.h>
#include <iphlpapi.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "platform/win32/interface_list.h"
#include "platform/win32/startup.h"

namespace trelk::platform {

namespace {
// The DNS suffix and search list of each adapter (from Windows 10 on); named here
// because mingw-w64's headers lack it.
constexpr ULONG SKIP_DNS_INFO = 0x0800;
// Room for a handful of adapters; the system says how much more it needs.
constexpr ULONG FIRST_LIST_SIZE = 16 * 1024;
constexpr int LIST_ATTEMPTS = 3;  // the list may grow between asking for its size and reading it

IP_ADAPTER_ADDRESSES* ReadAdapterList() {
    // Only the addresses are read: every part of the list skipped is work saved on each connection.
    constexpr ULONG FLAGS = GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER |
                            GAA_FLAG_SKIP_FRIENDLY_NAME | SKIP_DNS_INFO;
    ULONG size = FIRST_LIST_SIZE;
    for (int attempt = 0; attempt < LIST_ATTEMPTS; ++attempt) {
        auto* list = static_cast<IP_ADAPTER_ADDRESSES*>(std::malloc(size));
        if (list == nullptr) return nullptr;
        const ULONG result = ::GetAdaptersAddresses(AF_INET, FLAGS, nullptr, list, &size);
        if (result == NO_ERROR) return list;
        std::free(list);
        if (result != ERROR_BUFFER_OVERFLOW) return nullptr;
    }
    return nullptr;
}

std::uint32_t NetmaskOf(unsigned prefixLength) {
    if (prefixLength == 0) return 0;
    if (prefixLength > 32) prefixLength = 32;
    return ::htonl(~std::uint32_t{0} << (32 - prefixLength));
}

// The adapter list with netmasks is GetAdaptersAddresses rather than GetAdaptersInfo:
// only it lists the loopback adapter, which a controller on this computer (the
// simulator) is reached through.
bool ReadAdaptersUp(std::vector<AdapterAddress>& adapters) {
    IP_ADAPTER_ADDRESSES* list = ReadAdapterList();
    if (list == nullptr) return false;
    adapters.clear();
    for (const IP_ADAPTER_ADDRESSES* adapter = list; adapter != nullptr; adapter = adapter->Next) {
        if (adapter->OperStatus != IfOperStatusUp) continue;
        const IP_ADAPTER_UNICAST_ADDRESS* first = adapter->FirstUnicastAddress;
        while (first != nullptr && first->Address.lpSockaddr->sa_family != AF_INET) first = first->Next;
        if (first == nullptr) continue;  // only an adapter's first address counts
        const std::uint32_t address =
            reinterpret_cast<const sockaddr_in*>(first->Address.lpSockaddr)->sin_addr.s_addr;
        if (address == 0) continue;
        adapters.push_back(AdapterAddress{address, NetmaskOf(first->OnLinkPrefixLength)});
    }
    std::free(list);
    return true;
}

// The last list read, and the interface addresses, masks and flags it was read with.
struct KnownAdapters {
    std::mutex mutex;
    bool known = false;
    std::vector<win32::InterfaceEntry> interfaces;
    std::vector<AdapterAddress> adapters;
};

KnownAdapters& Known() {
    static KnownAdapters* known = new KnownAdapters;  // never destroyed: a late caller finds it
    return *known;
}

// A list is kept only when the interface list agrees with it: every adapter's
// address up with its netmask there. An empty list, or one read while the system
// was changing, is read again at the next call.
bool Agree(const std::vector<AdapterAddress>& adapters, const std::vector<win32::InterfaceEntry>& interfaces) {
    if (adapters.empty()) return false;
    for (const AdapterAddress& adapter : adapters) {
        bool found = false;
        for (const win32::InterfaceEntry& entry : interfaces) {
            found = found || (entry.address == adapter.address && entry.netmask == adapter.netmask &&
                              (entry.flags & IFF_UP) != 0);
        }
        if (!found) return false;
    }
    return true;
}
}  // namespace

// Every connection lists the adapters, a test program tries each timer tick while
// offline. The full list is read again only when an interface's address, netmask or
// state (up or not) differs from the reading it was kept with.
int ListAdapters(AdapterAddress* entries, int capacity) {
    win32::StartSocketLayer();
    KnownAdapters& known = Known();
    const std::lock_guard lock(known.mutex);
    std::vector<win32::InterfaceEntry> interfaces;
    const bool listed = win32::ReadInterfaceList(interfaces);
    if (!listed || !known.known || interfaces != known.interfaces) {
        known.known = false;
        if (!ReadAdaptersUp(known.adapters)) return 0;
        known.known = listed && Agree(known.adapters, interfaces);
        known.interfaces = std::move(interfaces);
    }
    int count = 0;
    for (const AdapterAddress& adapter : known.adapters) {
        if (count == capacity) break;
        entries[count++] = adapter;
    }
    return count;
}

}  // namespace trelk::platform
