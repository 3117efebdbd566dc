// Endpoints and the descriptors they hold: none left behind, and descriptors
// numbered beyond what select() can watch.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <sys/resource.h>
#include <vector>

#include "link/udp_endpoint.h"
#include "platform/udp_socket.h"

using namespace trelk;

namespace {
// The directory iterator itself holds a descriptor while it lists, so each count includes that one
// too. It cancels out because the test compares only counts taken this way.
std::size_t OpenDescriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}
}  // namespace

TEST(Endpoint, ReopeningClosesTheOldSocketAndReleaseLeavesNone) {
    const std::size_t before = OpenDescriptors();
    auto endpoint = std::make_unique<UdpEndpoint>();
    // Five opens of one endpoint may add only a single descriptor. If an open left its
    // predecessor's socket behind, the count would be before + 5.
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(OpenEndpoint(*endpoint, "127.0.0.1"));
    EXPECT_EQ(OpenDescriptors(), before + 1);
    ReplaceEndpoint(endpoint, "127.0.0.1");
    EXPECT_EQ(OpenDescriptors(), before + 1);
    ReleaseEndpoint(endpoint);
    EXPECT_EQ(endpoint, nullptr);
    EXPECT_EQ(OpenDescriptors(), before);
}

TEST(Endpoint, ReadinessWaitWorksForDescriptorsBeyond1024) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // A process may raise its soft limit up to the hard limit without privileges. The new limit
    // stays in force for tests that run later in this process.
    if (limit.rlim_cur < 2048 && limit.rlim_max >= 2048) {
        limit.rlim_cur = 2048;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    if (limit.rlim_cur < 1200) GTEST_SKIP() << "descriptor limit " << limit.rlim_cur << " below 1200";
    std::vector<platform::SocketHandle> held;
    // The system hands out the lowest free number, so 1100 held sockets push the receiver's number
    // past 1024.
    for (int i = 0; i < 1100; ++i) held.push_back(platform::CreateUdpSocket());
    UdpEndpoint receiver;
    ASSERT_TRUE(OpenEndpoint(receiver, "127.0.0.1"));
    ASSERT_GT(static_cast<std::uintptr_t>(receiver.socket), 1024u);  // a descriptor number here
    std::uint32_t address = 0;
    std::uint16_t port = 0;
    ASSERT_TRUE(platform::LocalEndpoint(receiver.socket, address, port));
    const char byte = 7;
    // The endpoint sends to its own port, read back just above, so no second socket is needed.
    ASSERT_TRUE(SendDatagram(&receiver, "127.0.0.1", port, &byte, 1));
    EXPECT_EQ(platform::WaitReadable(receiver.socket, 1'000'000), platform::Readiness::Ready);
    for (platform::SocketHandle socket : held) platform::CloseSocket(socket);
    platform::CloseSocket(receiver.socket);
}
