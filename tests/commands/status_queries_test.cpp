// Status queries read the committed status; they never talk to the controller.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "TRELKMotionControlAPI.h"
#include "base/controller_state.h"
#include "tests/support/default_context.h"

using namespace trelk;

namespace {

// Seeds the shared ControllerState with known status and configuration values, then calls the
// zelStatus exports and checks their result codes and outputs. SetUp runs before each test, so a
// test may change State() without disturbing the next. The seeded values differ between axes,
// channels and ports, so a query that reads the wrong slot gives a visibly wrong answer. One test
// drives the one-byte flags from a table of FlagCase rows, another covers numbers and the serial
// text, and the last covers the configuration value that a position query may rewrite.
class StatusQueries : public testing::Test {
protected:
    void SetUp() override {
        // Comes before the seeding, so nothing it sets up can overwrite the values below.
        zelAPIInitialize();
        ControllerState& state = State();
        state.link.online = true;  // as after a connection; the queries need nothing else
        StatusImage& status = state.status.image;
        status.armed = 1;
        for (int axis = 0; axis < 8; ++axis) {
            status.sequenceId[axis] = 90 + axis;
            // Axis 2 holds 3000 counts; with the 4 counts per unit set below, its position reads
            // 750.
            status.position[axis] = 1000 * (axis + 1);
            status.followError[axis] = -axis;
        }
        // Starts below zero so that the sign matters: channel 0 holds -50, channel 15 holds 165 -
        // 50 = 115.
        for (int channel = 0; channel < 16; ++channel) status.encoderCount[channel] = channel * 11 - 50;
        // Two 16-bit input ports share a word, the lower port in the low half, so bit 19 is 16 +
        // 3: port 12 bit 3.
        status.digitalInputsLow = (1u << 3) | (1u << 19);   // port 11 bit 3, port 12 bit 3
        status.digitalInputsHigh = (1u << 0) | (1u << 31);  // port 13 bit 0, port 14 bit 15
        // Output ports are 8 bits apart, unlike the inputs: port 13 starts at bit 16, so its bit 2
        // is bit 18.
        status.digitalOutputs = (1u << 18) | (1u << 1);     // port 13 bit 2, port 11 bit 1
        status.statusFlags = (0xA5u << 8) | (1u << (16 + 4));  // follow-error bits, axis 4 in motion
        status.homeFlags = (1u << (8 + 6)) | 0x00FF;         // axis 6 found; low byte means nothing
        state.link.serialNumber = 0x00ABCDEF;
        // Names axis 5 while statusFlags names axis 4, so the cases can tell which word a query
        // reads: IsMoving follows this one, IsMotionDone the other.
        state.status.movingBits = 1u << 5;
        for (int axis = 0; axis < 8; ++axis) state.config.axisConfig[axis].CountsPerUnit = 4.0f;
    }
};

// One query with its arguments bound, leaving just the output pointer to pass. A row that expects
// a refusal has 0xAA as its value, the byte the loop puts there beforehand.
struct FlagCase {
    const char* name;
    std::function<int32_t(uint8_t*)> call;
    int32_t result;
    uint8_t value;  // written only when the result is RESULT_OK
};

}  // namespace

// Axis -1 asks IsMotionDone about all axes, but IsMoving takes an unsigned axis, so there -1
// becomes 4294967295 and is refused. A single axis counts as done when it is at rest and the id
// matches: axis 0 gives 1 for 90 and 0 for 99.
TEST_F(StatusQueries, FlagsAndRanges) {
    const FlagCase cases[] = {
        {"armed", [](uint8_t* v) { return zelStatusIsArmed(v); }, RESULT_OK, 1},
        {"home found axis 6", [](uint8_t* v) { return zelStatusIsHomeFound(6, v); }, RESULT_OK, 1},
        {"home low byte ignored", [](uint8_t* v) { return zelStatusIsHomeFound(0, v); }, RESULT_OK, 0},
        {"home axis 8", [](uint8_t* v) { return zelStatusIsHomeFound(8, v); }, RESULT_INVALID_ARGUMENT, 0xAA},
        {"moving from movingBits", [](uint8_t* v) { return zelStatusIsMoving(5, v); }, RESULT_OK, 1},
        {"not moving", [](uint8_t* v) { return zelStatusIsMoving(4, v); }, RESULT_OK, 0},
        {"moving axis -1 is huge", [](uint8_t* v) { return zelStatusIsMoving(static_cast<uint32_t>(-1), v); },
         RESULT_INVALID_ARGUMENT, 0xAA},
        {"done all: axis 4 in motion", [](uint8_t* v) { return zelStatusIsMotionDone(-1, 12345, v); }, RESULT_OK, 0},
        {"done axis 0 with its id", [](uint8_t* v) { return zelStatusIsMotionDone(0, 90, v); }, RESULT_OK, 1},
        {"done axis 0 other id", [](uint8_t* v) { return zelStatusIsMotionDone(0, 99, v); }, RESULT_OK, 0},
        {"done axis 4 moving", [](uint8_t* v) { return zelStatusIsMotionDone(4, 94, v); }, RESULT_OK, 0},
        {"done axis -2", [](uint8_t* v) { return zelStatusIsMotionDone(-2, 0, v); }, RESULT_INVALID_ARGUMENT, 0xAA},
        {"done axis 8", [](uint8_t* v) { return zelStatusIsMotionDone(8, 0, v); }, RESULT_INVALID_ARGUMENT, 0xAA},
        {"input port 11 bit 3", [](uint8_t* v) { return zelStatusGetDigitalInput(11, 3, v); }, RESULT_OK, 1},
        {"input port 12 bit 3", [](uint8_t* v) { return zelStatusGetDigitalInput(12, 3, v); }, RESULT_OK, 1},
        {"input port 12 bit 4", [](uint8_t* v) { return zelStatusGetDigitalInput(12, 4, v); }, RESULT_OK, 0},
        {"input port 13 bit 0", [](uint8_t* v) { return zelStatusGetDigitalInput(13, 0, v); }, RESULT_OK, 1},
        {"input port 14 bit 15", [](uint8_t* v) { return zelStatusGetDigitalInput(14, 15, v); }, RESULT_OK, 1},
        {"input bit 16", [](uint8_t* v) { return zelStatusGetDigitalInput(11, 16, v); }, RESULT_INVALID_ARGUMENT,
         0xAA},
        {"input port 10", [](uint8_t* v) { return zelStatusGetDigitalInput(10, 0, v); }, RESULT_INVALID_ARGUMENT,
         0xAA},
        {"output port 13 bit 2", [](uint8_t* v) { return zelStatusGetDigitalOutput(13, 2, v); }, RESULT_OK, 1},
        {"output port 11 bit 1", [](uint8_t* v) { return zelStatusGetDigitalOutput(11, 1, v); }, RESULT_OK, 1},
        {"output port 11 bit 2", [](uint8_t* v) { return zelStatusGetDigitalOutput(11, 2, v); }, RESULT_OK, 0},
        {"output port 0", [](uint8_t* v) { return zelStatusGetDigitalOutput(0, 0, v); }, RESULT_INVALID_ARGUMENT,
         0xAA},
        {"output bit 8", [](uint8_t* v) { return zelStatusGetDigitalOutput(11, 8, v); }, RESULT_INVALID_ARGUMENT,
         0xAA},
    };
    for (const FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The first byte shows whether a refused call wrote anything; the second catches a write
        // wider than one byte.
        uint8_t value[2] = {0xAA, 0xBB};
        EXPECT_EQ(c.call(value), c.result);
        EXPECT_EQ(value[0], c.value);
        EXPECT_EQ(value[1], 0xBB);  // one byte only
    }
}

TEST_F(StatusQueries, NumbersAndText) {
    double number = 0;
    EXPECT_EQ(zelStatusGetAxisPosition(2, &number), RESULT_OK);
    EXPECT_EQ(number, 750.0);
    EXPECT_EQ(zelStatusGetAxisPosition(8, &number), RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(zelStatusGetFollowError(3, &number), RESULT_OK);
    // Follow error stays in counts: dividing by the 4 counts per unit would give -0.75.
    EXPECT_EQ(number, -3.0);
    int32_t integer = 0;
    EXPECT_EQ(zelStatusGetFollowErrorBits(&integer), RESULT_OK);
    // Bits 8 to 15 shifted down; the motion bit of axis 4, bit 20, must not leak in.
    EXPECT_EQ(integer, 0xA5);
    EXPECT_EQ(zelStatusGetMotionSequenceID(7, &integer), RESULT_OK);
    EXPECT_EQ(integer, 97);
    EXPECT_EQ(zelStatusGetEncoderCounts(15, &integer), RESULT_OK);
    EXPECT_EQ(integer, 115);
    integer = 5;
    EXPECT_EQ(zelStatusGetEncoderCounts(16, &integer), RESULT_INVALID_ARGUMENT);
    EXPECT_EQ(integer, 5);
    char serial[10];
    std::memset(serial, 'x', sizeof serial);
    EXPECT_EQ(zelStatusGetSerial(serial), RESULT_OK);
    EXPECT_STREQ(serial, "abcdef");
    // Six digits and the terminator fill bytes 0 to 6, so byte 7 must keep its filler. The leading
    // zeros of 0x00ABCDEF are not printed.
    EXPECT_EQ(serial[7], 'x');
}

// A position query can write to the configuration: a zero divisor is replaced by 1 in the record
// itself, so 2000 counts read as 2000.0. Negative zero compares equal to zero and takes the same
// path.
TEST_F(StatusQueries, ZeroCountsPerUnitBecomesOneInTheConfiguration) {
    ControllerState& state = State();
    for (float zero : {0.0f, -0.0f}) {
        state.config.axisConfig[1].CountsPerUnit = zero;
        double position = 0;
        EXPECT_EQ(zelStatusGetAxisPosition(1, &position), RESULT_OK);
        EXPECT_EQ(position, 2000.0);
        EXPECT_EQ(state.config.axisConfig[1].CountsPerUnit, 1.0f);
    }
    // NaN does not compare equal to zero, so it stays in the record and the call still succeeds.
    // The resulting position is not checked.
    state.config.axisConfig[1].CountsPerUnit = std::nanf("");
    double position = 0;
    EXPECT_EQ(zelStatusGetAxisPosition(1, &position), RESULT_OK);
    EXPECT_TRUE(std::isnan(state.config.axisConfig[1].CountsPerUnit));
}
