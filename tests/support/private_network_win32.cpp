// The private network as a program under wine sees it: wine lists the interfaces
// of the network namespace its wineserver runs in (tests/support/run_under_wine.sh
// makes one per run). Interfaces cannot be added from inside the program, so the
// fixtures that need them report why instead.
#include "tests/support/private_network.h"

#include <cstdio>

#include "platform/adapters.h"

namespace trelk::test {

namespace {
constexpr int MOST_ADAPTERS = 64;
bool IsLoopback(std::uint32_t networkOrder) { return (networkOrder & 0xFF) == 127; }
}  // namespace

// By address rather than by name: what matters is what the library would broadcast on.
std::vector<std::string> ForeignInterfacesUp() {
    platform::AdapterAddress adapters[MOST_ADAPTERS];
    const int count = platform::ListAdapters(adapters, MOST_ADAPTERS);
    std::vector<std::string> foreign;
    for (int i = 0; i < count; ++i) {
        if (IsLoopback(adapters[i].address)) continue;
        const auto* octets = reinterpret_cast<const unsigned char*>(&adapters[i].address);
        char text[20];
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
        foreign.push_back(std::string("with address ") + text);
    }
    return foreign;
}

VethPair::VethPair(const std::string& name, const std::string&, const std::string&) : name_(name) {}

VethPair::~VethPair() = default;

bool AddAddress(const std::string&, const std::string&) { return false; }

const char* ExtraNetworksUnavailable() {
    return "a program under wine cannot add interfaces or addresses to its network namespace";
}

// Wine binds a datagram socket to every address of the interface the address
// belongs to, so that it receives broadcasts as on Windows.
const char* SecondLoopbackSourceUnavailable() {
    return "under wine a socket bound to 127.0.0.2 holds all of loopback and sends from 127.0.0.1";
}

const char* AbsentAddressBindSucceeds() {
    return "under wine binding a datagram socket to an address no interface has succeeds";
}

}  // namespace trelk::test
