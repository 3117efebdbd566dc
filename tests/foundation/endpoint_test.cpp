/*
 * Checks that an endpoint refuses cleanly when it cannot bind or is given an unusable destination.
 * A failed open returns false and leaves the closed-socket value, and a send without a usable
 * socket, endpoint or address returns false.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "link/udp_endpoint.h"
#include "platform/udp_socket.h"
#include "tests/support/private_network.h"

using namespace trelk;

TEST(Endpoint, BindFailureLeavesItClosedAndSendsFail) {
    // Some hosts accept a bind to an address they do not have. The open below would then succeed,
    // so the test is skipped with the reason.
    if (const char* why = trelk::test::AbsentAddressBindSucceeds()) GTEST_SKIP() << why;
    UdpEndpoint endpoint;
    EXPECT_FALSE(OpenEndpoint(endpoint, "192.0.2.1"));  // not an address of this host
    EXPECT_EQ(endpoint.socket, platform::CLOSED_SOCKET);
    EXPECT_EQ(endpoint.localAddress, "192.0.2.1");
    const char byte = 1;
    EXPECT_FALSE(SendDatagram(&endpoint, "127.0.0.1", 9, &byte, 1));
    EXPECT_FALSE(SendDatagram(nullptr, "127.0.0.1", 9, &byte, 1));
}

TEST(Endpoint, AddressThatIsNotDottedDecimalSendsNothing) {
    UdpEndpoint endpoint;
    ASSERT_TRUE(OpenEndpoint(endpoint, "127.0.0.1"));
    const char byte = 1;
    // After a disconnection the controller's address is empty: nothing may go out.
    EXPECT_FALSE(SendDatagram(&endpoint, "", 9, &byte, 1));
    EXPECT_FALSE(SendDatagram(&endpoint, "localhost", 9, &byte, 1));
    // The same socket still sends, so the refusals above came from the address text. UDP needs no
    // listener on port 9.
    EXPECT_TRUE(SendDatagram(&endpoint, "127.0.0.1", 9, &byte, 1));
    platform::CloseSocket(endpoint.socket);
}
