#pragma once
// The private network a socket test runs in: loopback, plus veth pairs the test
// makes itself (named "trelk*").
#include <string>
#include <vector>

namespace trelk::test {

// Names of interfaces that are up and are neither loopback nor made by a test.
std::vector<std::string> ForeignInterfacesUp();

// A veth pair whose two ends get the given addresses (with prefix length), both up.
// Removed again when the object goes.
class VethPair {
public:
    VethPair(const std::string& name, const std::string& firstAddress, const std::string& secondAddress);
    ~VethPair();
    VethPair(const VethPair&) = delete;
    VethPair& operator=(const VethPair&) = delete;
    bool ok() const { return ok_; }

private:
    std::string name_;
    bool ok_ = false;
};

// Adds an extra address to an interface (for a second host on one network).
bool AddAddress(const std::string& interfaceName, const std::string& addressWithPrefix);

// Why veth pairs and extra addresses cannot be made in this build, or nullptr when they can.
const char* ExtraNetworksUnavailable();

// Why a socket bound to a second loopback address (127.0.0.2) does not send from
// that address, nor takes a port that another address of loopback holds, in this
// build; nullptr when it does.
const char* SecondLoopbackSourceUnavailable();

// Why binding to an address that no interface has succeeds in this build, or
// nullptr when it fails as it should.
const char* AbsentAddressBindSucceeds();

}  // namespace trelk::test
