// Every datagram the library builds starts from zeros: what a datagram does not
// write is zero, never what an earlier datagram or answer left behind. The fixture
// leaves traces first (high output bits, an arm with its session and parameter,
// records of non-zero bytes) and then reads the bytes no field names.
#include <algorithm>

#include "sim/protocol.h"
#include "tests/support/armed_controller_test.h"
#include "tests/support/controller_fixture.h"
#include "tests/support/default_context.h"

using namespace trelk;
using namespace trelk::test;

namespace {

namespace code = sim::protocol::code;

// The bytes [from, to) of a datagram that must be zero, and where they are.
struct ClearedSpan {
    const char* datagram;
    std::size_t from;
    std::size_t to;
};

bool Zero(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t to) {
    if (bytes.size() < to) return false;
    return std::all_of(bytes.begin() + static_cast<long>(from), bytes.begin() + static_cast<long>(to),
                       [](std::uint8_t byte) { return byte == 0; });
}

using ClearedDatagrams = UnwatchedLinkTest;

}  // namespace

TEST_F(ClearedDatagrams, ConfigurationRecordsCarryNothingOfTheStatusRequest) {
    // Port 14 bit 7 is bit 31 of the output request: the high half of the word at offset 8.
    ASSERT_EQ(zelCmdSetDigitalOutput(14, 7, 1), RESULT_OK);
    ASSERT_EQ(zelCmdSetDigitalOutput(13, 0, 1), RESULT_OK);
    ExchangeUntil([&] { return simulator->OutputsApplied() == 0x80010000u; });
    simulator->ClearReceived();
    ASSERT_EQ(zelAPIDownloadConfig(), RESULT_OK) << JoinedNotifications();
    const std::vector<sim::Datagram> axisRecords = simulator->ReceivedWithCode(code::AXIS_CONFIG);
    const std::vector<sim::Datagram> servoRecords = simulator->ReceivedWithCode(code::PID_CONFIG);
    ASSERT_EQ(axisRecords.size(), 8u);
    ASSERT_EQ(servoRecords.size(), 8u);
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        SCOPED_TRACE(axis);
        // Bytes 10-11 lie between the axis index and the record; a servo filter record
        // (76 bytes from 12) leaves 88-91 of the 92-byte datagram.
        EXPECT_TRUE(Zero(axisRecords[static_cast<std::size_t>(axis)].bytes, 10, 12));
        EXPECT_TRUE(Zero(servoRecords[static_cast<std::size_t>(axis)].bytes, 10, 12));
        EXPECT_TRUE(Zero(servoRecords[static_cast<std::size_t>(axis)].bytes, 88, 92));
    }
}

TEST_F(ClearedDatagrams, StatusRequestCarriesNothingOfTheRecords) {
    ASSERT_EQ(zelAPIDownloadConfig(), RESULT_OK) << JoinedNotifications();
    simulator->ClearReceived();
    ASSERT_EQ(zelCmdDataExchange(), RESULT_OK);
    ASSERT_TRUE(simulator->WaitForCode(code::STATUS, 1, std::chrono::seconds(2)));
    const std::vector<std::uint8_t> request = simulator->ReceivedWithCode(code::STATUS).front().bytes;
    ASSERT_EQ(request.size(), 156u);
    const ClearedSpan spans[] = {{"before the all-ones words", 12, 72}, {"after them", 92, 152}};
    for (const ClearedSpan& span : spans) {
        SCOPED_TRACE(span.datagram);
        EXPECT_TRUE(Zero(request, span.from, span.to));
    }
}

TEST_F(ClearedDatagrams, DisarmCarriesNothingOfTheArmBeforeIt) {
    ASSERT_EQ(zelCmdArm(0x7FFF), RESULT_OK) << JoinedNotifications();
    ExchangeUntil([] { return State().status.image.armed != 0; });
    simulator->ClearReceived();
    ASSERT_EQ(zelCmdDisarm(), RESULT_OK) << JoinedNotifications();
    ASSERT_TRUE(simulator->WaitForCode(code::ARM, 1, std::chrono::seconds(2)));
    const std::vector<std::uint8_t> disarm = simulator->ReceivedWithCode(code::ARM).front().bytes;
    ASSERT_EQ(disarm.size(), 20u);
    // Only the enable word at 8 is the disarm's; the arm wrote 10, 12-15 and 16-17,
    // and its acknowledgement came back into the same buffer.
    EXPECT_EQ(Half(disarm, 8), 0);
    EXPECT_TRUE(Zero(disarm, 10, 20));
}

TEST_F(ClearedDatagrams, SessionCloseCarriesNothingOfTheDownload) {
    ASSERT_EQ(zelAPIDownloadConfig(), RESULT_OK) << JoinedNotifications();
    ASSERT_EQ(zelCmdDataExchange(), RESULT_OK);
    simulator->ClearReceived();
    ASSERT_EQ(zelAPIDisconnect(), RESULT_OK);
    ASSERT_TRUE(simulator->WaitForCode(code::SESSION, 1, std::chrono::seconds(2)));
    const std::vector<std::uint8_t> close = simulator->ReceivedWithCode(code::SESSION).front().bytes;
    ASSERT_EQ(close.size(), 32u);
    // Session id and cycle period 0, and nothing after them.
    EXPECT_TRUE(Zero(close, 8, 32));
}
