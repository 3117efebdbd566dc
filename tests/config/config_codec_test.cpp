// The configuration records as they travel: each field little-endian at its offset,
// on any host; on a little-endian host that is the record's memory image byte for byte.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "tests/support/wire_image.h"

using namespace trelk;
using trelk::test::Bytes;
using trelk::test::WireImage;

namespace {

// Cuts out the bytes of one field. Nothing checks the range, so offset + width must not exceed the
// image size.
std::vector<std::uint8_t> At(const std::vector<std::uint8_t>& image, std::size_t offset, std::size_t width) {
    return std::vector<std::uint8_t>(image.begin() + static_cast<std::ptrdiff_t>(offset),
                                     image.begin() + static_cast<std::ptrdiff_t>(offset + width));
}

// Every byte of the record a different value, as a memory image.
template <class Record>
Record Patterned(std::uint8_t seed) {
    Record record;
    auto* bytes = reinterpret_cast<std::uint8_t*>(&record);
    // The sum wraps at 256. As 7 is odd, a value repeats only after 256 bytes, so bytes swapped or
    // shifted within a smaller record show up. With seed 0x80 the bytes run 0x80, 0x87, 0x8E and
    // so on.
    for (std::size_t i = 0; i < sizeof record; ++i) bytes[i] = static_cast<std::uint8_t>(seed + 7 * i);
    return record;
}

}  // namespace

// The multi-byte values have differing bytes, so a reversed field cannot pass by chance, and
// fields deep inside each record catch a shift caused by anything placed before them.
TEST(ConfigCodec, FieldsTravelLittleEndianAtTheirOffsets) {
    AxisConfig axis{};
    axis.ControlInputSource = 0x01020304;
    axis.SensorLo = 0x8005;
    axis.CountsPerUnit = 1.5f;  // 0x3FC00000
    // Two's complement: -2 is 0xFFFFFFFE, so the low byte 0xFE travels first.
    axis.SoftLimitLo = -2;
    axis.MaxError_F = 0x0A0B0C0D;
    const std::vector<std::uint8_t> axisImage = WireImage(axis);
    EXPECT_EQ(At(axisImage, 0, 4), (std::vector<std::uint8_t>{0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(At(axisImage, 34, 2), (std::vector<std::uint8_t>{0x05, 0x80}));
    EXPECT_EQ(At(axisImage, 48, 4), (std::vector<std::uint8_t>{0x00, 0x00, 0xC0, 0x3F}));
    EXPECT_EQ(At(axisImage, 68, 4), (std::vector<std::uint8_t>{0xFE, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(At(axisImage, 76, 4), (std::vector<std::uint8_t>{0x0D, 0x0C, 0x0B, 0x0A}));

    PidConfig pid{};
    pid.P = 0x11223344;
    pid.MaxError_F = 0x55667788;
    const std::vector<std::uint8_t> pidImage = WireImage(pid);
    EXPECT_EQ(At(pidImage, 0, 4), (std::vector<std::uint8_t>{0x44, 0x33, 0x22, 0x11}));
    EXPECT_EQ(At(pidImage, 72, 4), (std::vector<std::uint8_t>{0x88, 0x77, 0x66, 0x55}));

    IoConfig io{};
    io.code = 0xA098;
    io.EStopInput = 0x0102;
    // The last of 16 entries. At two bytes each, offset 122 puts the start of the array at 122 -
    // 30 = 92.
    io.EncoderDebounce[15] = 0x0304;
    io.AnalogSpindleScale = -2.0f;  // 0xC0000000
    const std::vector<std::uint8_t> ioImage = WireImage(io);
    EXPECT_EQ(At(ioImage, 4, 4), (std::vector<std::uint8_t>{0x98, 0xA0, 0x00, 0x00}));
    EXPECT_EQ(At(ioImage, 74, 2), (std::vector<std::uint8_t>{0x02, 0x01}));
    EXPECT_EQ(At(ioImage, 122, 2), (std::vector<std::uint8_t>{0x04, 0x03}));
    EXPECT_EQ(At(ioImage, 124, 4), (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0xC0}));
}

// Compares whole records, which also covers fields the offset test leaves out: a byte that the
// encoding drops or moves differs from the pattern.
TEST(ConfigCodec, OnALittleEndianHostTheWireImageIsTheMemoryImage) {
    if constexpr (std::endian::native != std::endian::little) {
        GTEST_SKIP() << "a big-endian host keeps its records in the other byte order";
    } else {
        for (std::uint8_t seed : {0, 1, 0x80}) {
            // The cast prints the seed as a number; a uint8_t would be streamed as a character.
            SCOPED_TRACE(static_cast<int>(seed));
            const auto axis = Patterned<AxisConfig>(seed);
            const auto pid = Patterned<PidConfig>(seed);
            const auto io = Patterned<IoConfig>(seed);
            EXPECT_EQ(WireImage(axis), Bytes(axis));
            EXPECT_EQ(WireImage(pid), Bytes(pid));
            EXPECT_EQ(WireImage(io), Bytes(io));
        }
    }
}
