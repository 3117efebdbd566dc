// Which controller the search accepts, and on which adapter.
#include "link/dotted_address.h"
#include "platform/adapters.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/default_context.h"
#include "tests/support/private_network.h"

using namespace trelk;
using namespace trelk::test;

// The fixture starts no controller by itself; each test first chooses the identity and address
// that the search will meet.
class Discovery : public LinkTest {
protected:
    // The default firmware and FPGA form an accepted pair, so tests that vary only the serial or
    // the address cannot fail on the version check.
    sim::Simulator& StartWithIdentity(std::uint32_t serial, std::uint16_t firmware = 0x0801,
                                      std::uint16_t fpga = 0x4711, const std::string& address = "127.0.0.1") {
        sim::Options options;
        options.address = address;
        options.identity.serial = serial;
        options.identity.firmware = firmware;
        options.identity.fpga = fpga;
        return StartSimulator(options);
    }
    static std::string Serial() {
        char text[16] = {};
        zelStatusGetSerial(text);
        return text;
    }
};

// 0x551A2B3C & 0xFFFFFF is 0x1A2B3C, so the top byte 0x55 plays no part. The serial reads back in
// lower case whatever the case of the filter.
TEST_F(Discovery, FilterBelowFFFFFFComparesTheLow24Bits) {
    StartWithIdentity(0x551A2B3C);
    EXPECT_EQ(zelAPIConnect("1A2B3C", 10, 2000), RESULT_OK) << JoinedNotifications();
    EXPECT_EQ(Serial(), "1a2b3c");
}

TEST_F(Discovery, EmptyFilterKeepsTheLow24BitsOfTheSerial) {
    StartWithIdentity(0x5500ABCD);
    EXPECT_EQ(zelAPIConnect("", 10, 2000), RESULT_OK) << JoinedNotifications();
    // The low 24 bits are 0x00ABCD, printed without leading zeros.
    EXPECT_EQ(Serial(), "abcd");
}

// The low 24 bits of 0x55FFFFFF equal the filter, yet it is refused; only 0x00FFFFFF matches in
// all 32 bits.
TEST_F(Discovery, FilterFFFFFFComparesAll32Bits) {
    StartWithIdentity(0x55FFFFFF);
    EXPECT_EQ(zelAPIConnect("FFFFFF", 10, 2000), RESULT_OFFLINE);
    EXPECT_FALSE(State().link.online);
    // The next controller uses the same address, so this one has to release it first.
    simulator->Stop();
    StartWithIdentity(0x00FFFFFF);
    EXPECT_EQ(zelAPIConnect("FFFFFF", 10, 2000), RESULT_OK) << JoinedNotifications();
    EXPECT_EQ(Serial(), "ffffff");
}

// FPGA 0x4710 is refused with firmware 0x0800 and 0x0801 but accepted with 0x07FF, which puts the
// boundary at 0x0800. FPGA 0x4711 passes with 0x0801.
TEST_F(Discovery, FirmwareAndFpgaPairs) {
    const struct {
        std::uint16_t firmware, fpga;
        bool accepted;
    } cases[] = {{0x0801, 0x4710, false}, {0x07FF, 0x4710, true}, {0x0801, 0x4711, true}, {0x0800, 0x4710, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.firmware << "/" << c.fpga);
        // An accepted case leaves the library connected, so each round initialises it, fills in
        // the configuration again and drops old texts before searching.
        zelAPIInitialize();
        FillConfiguration(State());
        DrainNotifications();
        StartWithIdentity(0x123456, c.firmware, c.fpga);
        const int32_t result = zelAPIConnect("", 10, 2000);
        EXPECT_EQ(result, c.accepted ? RESULT_OK : RESULT_OFFLINE);
        uint8_t online = 0;
        zelStatusIsOnline(&online);
        EXPECT_EQ(online, c.accepted ? 1 : 0);
        if (!c.accepted) {
            char expected[128];
            std::snprintf(expected, sizeof expected,
                          "ERROR: Connection failed. TRELK firmware version %04X must have the compatible FPGA "
                          "version\n",
                          c.firmware);
            EXPECT_EQ(LastNotification(), expected);
            // The refusal must come before the library sends anything with this code to the
            // controller.
            EXPECT_EQ(simulator->ReceivedWithCode(0xD0D2).size(), 0u);
        }
        simulator->Stop();
    }
}

TEST_F(Discovery, NoControllerMeansOffline) {
    EXPECT_EQ(zelAPIConnect("", 10, 2000), RESULT_OFFLINE);
    EXPECT_FALSE(State().link.online);
}

TEST_F(Discovery, ReplyFromAnotherAddressThanItNamesIsIgnored) {
    if (const char* why = trelk::test::SecondLoopbackSourceUnavailable()) GTEST_SKIP() << why;
    StartWithIdentity(0x123456);
    simulator->AnswerFrom("127.0.0.2");
    EXPECT_EQ(zelAPIConnect("", 10, 2000), RESULT_OFFLINE);
}

TEST_F(Discovery, AdapterListedLastIsSearchedFirst) {
    if (const char* why = trelk::test::ExtraNetworksUnavailable()) GTEST_SKIP() << why;
    VethPair pair("trelkv", "10.77.1.1/24", "10.77.2.1/24");
    ASSERT_TRUE(pair.ok());
    platform::AdapterAddress adapters[10];
    const int count = platform::ListAdapters(adapters, 10);
    ASSERT_EQ(count, 3);  // loopback and both ends
    // Which end of the pair is listed last is up to the system, so both addresses are taken from
    // the list rather than from the order of the VethPair arguments.
    const std::string first = FormatDottedAddress(adapters[1].address);
    const std::string last = FormatDottedAddress(adapters[2].address);

    sim::Options earlier;
    earlier.address = first;
    earlier.identity.serial = 0x111111;
    sim::Simulator onFirst(earlier);
    ASSERT_TRUE(onFirst.Start());
    StartWithIdentity(0x222222, 0x0801, 0x4711, last);

    ASSERT_EQ(zelAPIConnect("", 10, 2000), RESULT_OK) << JoinedNotifications();
    EXPECT_EQ(Serial(), "222222");
    EXPECT_EQ(State().link.adapterAddress, last);
    // Both controllers would be accepted. That the earlier one received no search request shows
    // that the search ended at the first adapter with a match, not that it chose between two
    // answers.
    EXPECT_TRUE(onFirst.ReceivedWithCode(0x8001).empty());
}

// A /25 network covers host numbers 0 to 127, so 200 lies outside it although the first three
// bytes agree.
TEST_F(Discovery, ControllerOnAnotherNetworkIsRefused) {
    if (const char* why = trelk::test::ExtraNetworksUnavailable()) GTEST_SKIP() << why;
    // The adapter's network is 10.77.1.0/25; the controller answers from 10.77.1.200.
    VethPair pair("trelkn", "10.77.1.1/25", "10.77.4.1/24");
    ASSERT_TRUE(pair.ok());
    // The loopback adapter holds the address so that a simulator on this host can bind to it.
    ASSERT_TRUE(AddAddress("lo", "10.77.1.200/24"));
    StartWithIdentity(0x123456, 0x0801, 0x4711, "10.77.1.200");
    EXPECT_EQ(zelAPIConnect("", 10, 2000), RESULT_OFFLINE);
    // Other texts may be posted around the refusal, so the whole list is searched instead of its
    // last entry.
    bool refused = false;
    for (const std::string& text : DrainNotifications())
        refused = refused ||
                  text == "ERROR: Connection Failed. TRELK with IP: 10.77.1.200 is on a different network.\n";
    EXPECT_TRUE(refused);
    EXPECT_FALSE(State().link.online);
}
