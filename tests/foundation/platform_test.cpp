// The OS layer as the library relies on it, the same on every OS: the adapter
// list of a private network, strict dotted-decimal addresses, the counter and
// the random source.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "platform/adapters.h"
#include "platform/clock.h"
#include "platform/random.h"
#include "platform/udp_socket.h"

using namespace trelk;

namespace {
std::uint32_t Octets(unsigned a, unsigned b, unsigned c, unsigned d) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(a), static_cast<unsigned char>(b),
                                    static_cast<unsigned char>(c), static_cast<unsigned char>(d)};
    std::uint32_t networkOrder;
    std::memcpy(&networkOrder, bytes, sizeof networkOrder);
    return networkOrder;
}
}  // namespace

// Holds only where loopback is the sole adapter with an address; on an ordinary host network the
// count would differ.
TEST(PlatformAdapters, PrivateNetworkListsLoopbackOnceWithItsNetmask) {
    platform::AdapterAddress adapters[10];
    const int count = platform::ListAdapters(adapters, 10);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(adapters[0].address, Octets(127, 0, 0, 1));
    EXPECT_EQ(adapters[0].netmask, Octets(255, 0, 0, 0));
    EXPECT_EQ(platform::ListAdapters(adapters, 0), 0) << "no room, no entry";
}

TEST(PlatformAddresses, OnlyStrictDottedDecimalIsAnAddress) {
    struct Case {
        const char* text;
        bool valid;
        std::uint32_t address;
    };
    const Case cases[] = {
        {"127.0.0.1", true, Octets(127, 0, 0, 1)},
        {"0.0.0.0", true, 0},
        {"255.255.255.255", true, Octets(255, 255, 255, 255)},
        {"192.168.5.7", true, Octets(192, 168, 5, 7)},
        {"", false, 0},
        {"localhost", false, 0},
        {"1.2.3", false, 0},
        {"1.2.3.4.5", false, 0},
        {"256.1.1.1", false, 0},
        {"1.2.3.4 ", false, 0},
        {" 1.2.3.4", false, 0},
        {"1..3.4", false, 0},
        {"01.2.3.4", false, 0},
        {"1.2.3.-4", false, 0},
        {"0x7f.0.0.1", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // No valid case parses to this value, so a refused text that set the address to 0 would be
        // noticed.
        std::uint32_t address = 0xDEADBEEF;
        EXPECT_EQ(platform::ParseIPv4(c.text, address), c.valid);
        EXPECT_EQ(address, c.valid ? c.address : 0xDEADBEEF) << "a refused text leaves the address alone";
    }
    std::uint32_t address = 0;
    EXPECT_FALSE(platform::ParseIPv4(nullptr, address));
}

TEST(PlatformClock, CounterRunsForwardAtItsFrequency) {
    double frequency = 0.0;
    ASSERT_TRUE(platform::ReadCounterFrequency(frequency));
    EXPECT_GE(frequency, 1e6) << "a high-resolution counter";
    const std::uint64_t before = platform::ReadCounter();
    platform::SleepMilliseconds(20);
    const double elapsed = static_cast<double>(platform::ReadCounter() - before) / frequency;
    // The limit is one millisecond under the 20 slept, to allow for small differences between the
    // sleep timer and the counter. There is no upper limit because a busy system may wake the
    // thread late.
    EXPECT_GE(elapsed, 0.019);
}

TEST(PlatformRandom, SessionIdsAreNonZeroAndVary) {
    std::uint32_t first = platform::RandomNonZero();
    bool varied = false;
    // One draw that differs from the first is enough. Repeats are allowed, but eight in a row from
    // a 32-bit random source are practically impossible.
    for (int i = 0; i < 8; ++i) {
        const std::uint32_t next = platform::RandomNonZero();
        EXPECT_NE(next, 0u);
        varied = varied || next != first;
    }
    EXPECT_NE(first, 0u);
    EXPECT_TRUE(varied);
}
