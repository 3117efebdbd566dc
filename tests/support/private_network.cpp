/*
 * Walks the system's interface list for names a test did not make, and makes, addresses and
 * deletes veth pairs with ip commands, each judged by its exit status alone.
 */
#include "tests/support/private_network.h"

#include <cstdlib>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>

namespace trelk::test {

namespace {
bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }
}  // namespace

std::vector<std::string> ForeignInterfacesUp() {
    std::vector<std::string> names;
    ifaddrs* list = nullptr;
    // A failure comes back as one made-up name, so that a caller testing for an empty list does
    // not take it for a private network.
    if (getifaddrs(&list) != 0) return {"(interface list unreadable)"};
    for (ifaddrs* item = list; item; item = item->ifa_next) {
        const std::string name = item->ifa_name;
        if (!(item->ifa_flags & IFF_UP) || name == "lo" || name.rfind("trelk", 0) == 0) continue;
        // getifaddrs gives an entry per address, so an interface with several addresses turns up
        // repeatedly.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    freeifaddrs(list);
    return names;
}

VethPair::VethPair(const std::string& name, const std::string& firstAddress, const std::string& secondAddress)
    : name_(name) {
    // trelk0 gets the peer trelk0p, which keeps the prefix that ForeignInterfacesUp passes over.
    const std::string peer = name + "p";
    ok_ = Run("ip link add " + name + " type veth peer name " + peer) &&
          Run("ip addr add " + firstAddress + " dev " + name) && Run("ip addr add " + secondAddress + " dev " + peer) &&
          Run("ip link set " + name + " up") && Run("ip link set " + peer + " up");
}

// Deleting one end of a veth pair removes the other too.
VethPair::~VethPair() { Run("ip link del " + name_); }

const char* ExtraNetworksUnavailable() { return nullptr; }

const char* SecondLoopbackSourceUnavailable() { return nullptr; }

const char* AbsentAddressBindSucceeds() { return nullptr; }

bool AddAddress(const std::string& interfaceName, const std::string& addressWithPrefix) {
    return Run("ip addr add " + addressWithPrefix + " dev " + interfaceName);
}

}  // namespace trelk::test
