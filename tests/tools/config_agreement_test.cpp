// check-config against the library: over every file of the checker's table (and a
// few sound ones), what the checker calls loadable the library loads, and the
// records the checker shows are the bytes the library downloads, as the simulated
// controller received them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TRELKMotionControlAPI.h"
#include "sim/simulator.h"
#include "sim/wire.h"
#include "tests/support/notification_reader.h"
#include "tests/support/wire_image.h"
#include "tests/tools/broken_config_files.h"
#include "tests/tools/test_folder.h"
#include "tools/trelkctl/config_check.h"

namespace trelk::test {
namespace {

// The byte offset of CountsPerUnit in the axis record.
constexpr std::size_t COUNTS_PER_UNIT_OFFSET = 48;
constexpr std::ptrdiff_t IO_HEADER_LENGTH = 8;

float FloatAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
    return sim::wire::LoadF32(bytes, offset);
}

// slow: a download to the simulated controller per case of the checker's table
TEST(ConfigAgreement, TheCheckerLoadsAndShowsWhatTheLibraryDownloads) {
    const std::filesystem::path folder = TestFolder();
    std::vector<BrokenFile> files = BrokenFiles();
    files.push_back({"the example machine", [] {
                         std::ifstream in(TRELK_SAMPLE_CONFIG, std::ios::binary);
                         return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                     }(), ""});
    sim::Simulator simulator{sim::Options{}};
    ASSERT_TRUE(simulator.Start());
    for (const BrokenFile& file : files) {
        SCOPED_TRACE(file.name);
        const std::filesystem::path path = folder / "machine.xml";
        std::ofstream(path, std::ios::binary) << file.text;
        const trelkctl::ConfigCheck check = trelkctl::CheckConfigFile(path.string());

        zelAPIInitialize();
        const int32_t loaded = zelAPILoadXMLConfig(path.string().c_str());
        ASSERT_EQ(check.loadable, loaded == RESULT_OK) << LastNotification();
        if (!check.loadable) {
            EXPECT_GT(check.findingCount, 0u) << "a file the library refuses has a finding";
            continue;
        }
        ASSERT_EQ(zelAPIConnect("", 10, 2000), RESULT_OK) << LastNotification();
        for (int axis = 0; axis < AXIS_COUNT; ++axis) {
            SCOPED_TRACE(axis);
            const std::vector<std::uint8_t> downloaded = simulator.AxisConfigRecord(axis);
            EXPECT_EQ(WireImage(check.records.axisConfig[axis]), downloaded);
            EXPECT_EQ(WireImage(check.records.pidConfig[axis]), simulator.PidConfigRecord(axis));
            // The table's value is the downloaded one.
            EXPECT_EQ(static_cast<float>(check.axes[static_cast<std::size_t>(axis)].countsPerUnit.value),
                      FloatAt(downloaded, COUNTS_PER_UNIT_OFFSET));
        }
        // The I/O record's first bytes are a header the download fills in.
        const std::vector<std::uint8_t> io = WireImage(check.records.ioConfig);
        const std::vector<std::uint8_t> downloadedIo = simulator.IoConfigRecord();
        ASSERT_EQ(io.size(), downloadedIo.size());
        EXPECT_EQ(std::vector<std::uint8_t>(io.begin() + IO_HEADER_LENGTH, io.end()),
                  std::vector<std::uint8_t>(downloadedIo.begin() + IO_HEADER_LENGTH, downloadedIo.end()));
        zelAPIDisconnect();
    }
    zelAPIInitialize();
}

}  // namespace
}  // namespace trelk::test
