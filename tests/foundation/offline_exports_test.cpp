// Every export while no controller is online: its result, its words (or its
// silence) and what it leaves in the caller's out-values.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <functional>
#include <string>

#include "TRELKMotionControlAPI.h"
#include "tests/support/default_context.h"
#include "tests/support/notification_reader.h"

using trelk::test::DrainNotifications;

namespace {

// One row of the table: an export called with fixed arguments, the result it must give and the
// exact notifications it must post, in order. An empty list demands silence.
struct OfflineCase {
    const char* name;
    std::function<int32_t()> call;
    int32_t result;
    std::vector<std::string> notifications;
};

class OfflineExports : public testing::Test {
protected:
    // Starting posts a notification itself, so it is drained here; otherwise it would turn up in
    // the first comparison of each test.
    void SetUp() override {
        zelAPIInitialize();
        DrainNotifications();
    }
};

const std::string OFFLINE_ARM = "ERROR: TRELK Arm Command Failed. TRELK is currently Offline";

}  // namespace

// Several rows pass arguments that look out of range, such as axis 42, encoder -1 or output 99,
// and still expect the offline result, which fixes that the online check comes before any
// complaint about them. Three rows answer otherwise: the download misses its configuration first,
// the connect rejects its filter, and the disconnect succeeds although nothing was connected.
TEST_F(OfflineExports, CommandsRefuseWithTheirOwnText) {
    // The status rows capture these three by reference, so they must outlive the table, and the
    // loop can refill them before each call.
    uint8_t flag = 0;
    double number = 0;
    int32_t integer = 0;
    const OfflineCase cases[] = {
        {"download", [] { return zelAPIDownloadConfig(); }, RESULT_CONFIG_ERROR,
         {"ERROR: Download Config Failed. XML Config is not loaded."}},
        {"arm", [] { return zelCmdArm(7); }, RESULT_OFFLINE, {OFFLINE_ARM}},
        {"disarm", [] { return zelCmdDisarm(); }, RESULT_OFFLINE, {OFFLINE_ARM}},
        {"data exchange", [] { return zelCmdDataExchange(); }, RESULT_OFFLINE,
         {"ERROR: Data Exchange Failed. TRELK is currently Offline"}},
        {"move", [] { return zelCmdExecuteMove(0, 1, 2, 3, 4, 5); }, RESULT_OFFLINE,
         {"ERROR: Execute Motion Failed. TRELK is currently Offline"}},
        {"cancel", [] { return zelCmdCancelMove(9, 0); }, RESULT_OFFLINE,
         {"ERROR: Cancel Motion Failed. TRELK is currently Offline"}},
        {"homing", [] { return zelCmdExecuteHoming(0, 1, 2, 3, 0); }, RESULT_OFFLINE,
         {"ERROR: Execute Homing Failed. TRELK is currently Offline"}},
        {"dac", [] { return zelCmdSetDACOutput(0, 99.0); }, RESULT_OFFLINE,
         {"ERROR: Set DAC Output Failed. TRELK is currently Offline"}},
        {"digital output", [] { return zelCmdSetDigitalOutput(99, 99, 1); }, RESULT_OFFLINE, {}},
        {"clear axis", [] { return zelCmdClearAxisPosition(42); }, RESULT_OFFLINE,
         {"ERROR: Reset Axis Position Failed. TRELK is currently Offline"}},
        {"clear encoder", [] { return zelCmdClearEncoderCounts(-1); }, RESULT_OFFLINE,
         {"ERROR: Reset Encoder Counts Failed. TRELK is currently Offline"}},
        {"disconnect", [] { return zelAPIDisconnect(); }, RESULT_OK, {"TRELK is offline"}},
        {"connect with a filter that is no number", [] { return zelAPIConnect("zz", 10, 2000); },
         RESULT_INVALID_ARGUMENT, {"ERROR: Connection Failed. Serial number filter 'zz' is not a hexadecimal number"}},
        {"follow error", [&] { return zelStatusGetFollowError(0, &number); }, RESULT_OFFLINE, {}},
        {"follow error bits", [&] { return zelStatusGetFollowErrorBits(&integer); }, RESULT_OFFLINE, {}},
        {"home found", [&] { return zelStatusIsHomeFound(0, &flag); }, RESULT_OFFLINE, {}},
        {"moving", [&] { return zelStatusIsMoving(0, &flag); }, RESULT_OFFLINE, {}},
        {"position", [&] { return zelStatusGetAxisPosition(0, &number); }, RESULT_OFFLINE, {}},
        {"motion done", [&] { return zelStatusIsMotionDone(-1, 0, &flag); }, RESULT_OFFLINE, {}},
        {"sequence id", [&] { return zelStatusGetMotionSequenceID(0, &integer); }, RESULT_OFFLINE, {}},
        {"encoder", [&] { return zelStatusGetEncoderCounts(0, &integer); }, RESULT_OFFLINE, {}},
        {"input", [&] { return zelStatusGetDigitalInput(11, 0, &flag); }, RESULT_OFFLINE, {}},
        {"output", [&] { return zelStatusGetDigitalOutput(11, 0, &flag); }, RESULT_OFFLINE, {}},
    };
    for (const OfflineCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The fill values are ones an offline answer would hardly produce, so even a written zero
        // shows. They are set again for each row, so that one failing row does not make the later
        // ones fail too.
        flag = 0xAA;
        number = 123.5;
        integer = 77;
        EXPECT_EQ(c.call(), c.result);
        // Draining also empties the ring for the next row; a leftover text would be blamed on the
        // wrong export.
        EXPECT_EQ(DrainNotifications(), c.notifications);
        // Out-values stay untouched when the answer is not valid.
        EXPECT_EQ(flag, 0xAA);
        EXPECT_EQ(number, 123.5);
        EXPECT_EQ(integer, 77);
    }
}

TEST_F(OfflineExports, QueriesThatAnswerAlsoWhenOffline) {
    uint8_t flag = 0xAA;
    EXPECT_EQ(zelStatusIsOnline(&flag), RESULT_OK);
    EXPECT_EQ(flag, 0);
    flag = 0xAA;
    // Unlike the status calls in the table, this one writes its out-value although it returns the
    // offline result: a caller that ignores the result still reads "not armed". The serial number
    // below behaves the same way, with the text "0".
    EXPECT_EQ(zelStatusIsArmed(&flag), RESULT_OFFLINE);
    EXPECT_EQ(flag, 0);
    char serial[10];
    std::memset(serial, 'x', sizeof serial);
    EXPECT_EQ(zelStatusGetSerial(serial), RESULT_OFFLINE);
    EXPECT_STREQ(serial, "0");
    EXPECT_TRUE(DrainNotifications().empty());
}

TEST_F(OfflineExports, DisposeWhenNeverConnectedPostsArmRefusalAndOffline) {
    // The default pause is 1000 ms and would only slow the test. The change does not leak into the
    // next test, because the fixture's zelAPIInitialize restores the default waits.
    trelk::State().link.waits.disposePauseMilliseconds = 0;  // nothing was sent to wait for
    EXPECT_EQ(zelAPIDispose(), RESULT_OK);
    // Dispose posts the same texts as a disarm followed by a disconnect, and the refused disarm
    // does not keep it from returning RESULT_OK.
    EXPECT_EQ(DrainNotifications(), (std::vector<std::string>{OFFLINE_ARM, "TRELK is offline"}));
}

// The struct may grow: the caller says how much room it has, and gets whole members
// up to what this version knows.
TEST_F(OfflineExports, LinkStatisticsFillAsMuchAsTheCallerOffers) {
    EXPECT_EQ(zelStatusGetLinkStatistics(nullptr), RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(DrainNotifications(),
              (std::vector<std::string>{
                  "ERROR: zelStatusGetLinkStatistics Failed. Argument 'statistics' must not be a null pointer"}));

    // A later version's struct: this version's members, then room it leaves alone.
    struct Larger {
        TRELKLinkStatistics known;
        std::uint32_t later[4];
    };
    // With a struct of 72 bytes the last size is 68, one 32-bit word short. Anything below the
    // first version's size is refused outright, not filled in part.
    for (const std::uint32_t size : {0u, 4u, static_cast<std::uint32_t>(sizeof(TRELKLinkStatistics)) - 4}) {
        Larger room;
        std::memset(&room, 0xAB, sizeof room);
        // Set after the memset, which would otherwise overwrite it; the call reads this field to
        // learn how much room it has.
        room.known.size = size;
        EXPECT_EQ(zelStatusGetLinkStatistics(&room.known), RESULT_INVALID_ARGUMENT) << size;
        EXPECT_EQ(room.known.size, size) << "written although refused";
        EXPECT_EQ(room.known.statusRequestsSent, 0xABABABABu);
    }

    // The sizes are 88, a whole larger struct, and 74, which leaves two bytes that hold no whole
    // member. In both cases 72 bytes are filled, the size field is set to 72 to tell the caller
    // so, and the words behind stay as they were.
    for (const std::uint32_t size : {static_cast<std::uint32_t>(sizeof(Larger)),
                                     static_cast<std::uint32_t>(sizeof(TRELKLinkStatistics)) + 2}) {
        Larger room;
        std::memset(&room, 0xAB, sizeof room);
        room.known.size = size;
        EXPECT_EQ(zelStatusGetLinkStatistics(&room.known), RESULT_OK) << size;
        EXPECT_EQ(room.known.size, sizeof(TRELKLinkStatistics));
        // Never connected: nothing counted, no reply yet.
        EXPECT_EQ(room.known.statusRequestsSent, 0u);
        EXPECT_EQ(room.known.reconnections, 0u);
        // The largest 32-bit value stands for "no reply yet", since an age of 0 would read as a
        // reply that has just arrived.
        EXPECT_EQ(room.known.newestReplyAgeMilliseconds, 0xFFFFFFFFu);
        for (const std::uint32_t word : room.later) EXPECT_EQ(word, 0xABABABABu);
    }
    // The literal number is deliberate: comparing with another sizeof would follow any change of
    // the layout, while 72 makes such a change fail here.
    EXPECT_EQ(sizeof(TRELKLinkStatistics), 72u) << "the first version's struct, which callers compiled against";
    EXPECT_TRUE(DrainNotifications().empty());
}

// A struct at an address that is not a multiple of 4 (inside a packed record, for
// one): read and written byte for byte. Under UndefinedBehaviorSanitizer an aligned
// access would stop the test.
TEST_F(OfflineExports, LinkStatisticsAtAnyAddress) {
    constexpr std::size_t SIZE = sizeof(TRELKLinkStatistics);
    for (const std::size_t misalignment : {1u, 2u, 3u}) {
        SCOPED_TRACE(misalignment);
        // The buffer itself is aligned to 8, so adding 1, 2 or 3 gives exactly that misalignment.
        // The eight spare bytes leave guard bytes on both sides: with 3, bytes 0 to 2 lie before
        // the struct and 75 to 79 after it.
        alignas(8) unsigned char storage[SIZE + 8];
        std::memset(storage, 0xAB, sizeof storage);
        unsigned char* const at = storage + misalignment;
        const std::uint32_t offered = SIZE;
        // The test keeps to byte copies too, here and when reading the answer back, because using
        // a member through the misaligned pointer would itself be undefined behaviour.
        std::memcpy(at + offsetof(TRELKLinkStatistics, size), &offered, sizeof offered);
        EXPECT_EQ(zelStatusGetLinkStatistics(reinterpret_cast<TRELKLinkStatistics*>(at)), RESULT_OK);
        TRELKLinkStatistics copy;
        std::memcpy(&copy, at, SIZE);
        EXPECT_EQ(copy.size, SIZE);
        EXPECT_EQ(copy.statusRequestsSent, 0u);
        EXPECT_EQ(copy.newestReplyAgeMilliseconds, 0xFFFFFFFFu);  // never connected: no reply yet
        for (std::size_t i = 0; i < misalignment; ++i) EXPECT_EQ(storage[i], 0xAB) << "written before the struct";
        for (std::size_t i = misalignment + SIZE; i < sizeof storage; ++i)
            EXPECT_EQ(storage[i], 0xAB) << "written after the struct";
    }
}
