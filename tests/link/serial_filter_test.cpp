#include <gtest/gtest.h>

#include <optional>

#include "link/dotted_address.h"
#include "link/serial_filter.h"
#include "platform/udp_socket.h"

using namespace trelk;

TEST(SerialFilter, ReadsHexadecimalAsTheConversionWould) {
    const struct {
        const char* text;
        std::optional<std::uint32_t> filter;
    } cases[] = {
        {"", 0u},
        {"1A2B3C", 0x1A2B3Cu},
        {"1a2b3c", 0x1A2B3Cu},
        {"  0x1A2B3C", 0x1A2B3Cu},
        {"FFFFFF", 0xFFFFFFu},
        {"FFFFFFFF", 0xFFFFFFFFu},
        {"12zz", 0x12u},  // reading stops at the first character that is not a digit
        {"0x", 0u},       // the 0 is the number, the x ends it
        {"zz", std::nullopt},
        {"   ", std::nullopt},
        {"-1", std::nullopt},
        {"100000000", std::nullopt},  // more than 32 bits would be a different serial
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseSerialFilter(c.text), c.filter);
    }
}

TEST(SerialFilter, BelowFFFFFFOnlyTheLow24BitsAreCompared) {
    EXPECT_EQ(MaskedSerial(0x551A2B3C, 0x1A2B3C), 0x1A2B3Cu);
    EXPECT_EQ(MaskedSerial(0x551A2B3C, 0), 0x1A2B3Cu);
    EXPECT_EQ(MaskedSerial(0x55FFFFFF, 0xFFFFFF), 0x55FFFFFFu);
}

TEST(DottedAddress, BroadcastReplacesTheLastOctetWhateverTheNetmask) {
    std::uint32_t address = 0;
    ASSERT_TRUE(platform::ParseIPv4("192.168.5.7", address));
    EXPECT_EQ(FormatDottedAddress(address), "192.168.5.7");
    EXPECT_EQ(FormatDottedAddress(WithLastOctet255(address)), "192.168.5.255");
}
