// Every seed and every input the fuzzer ever found a fault with, loaded again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "TRELKMotionControlAPI.h"
#include "base/controller_state.h"
#include "tests/support/notification_reader.h"

namespace {

std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().filename().string().front() != '.') files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

TEST(FuzzCorpusReplay, EveryInputLoadsOrFailsWithItsCode) {
    const std::filesystem::path inputs = TRELK_FUZZ_INPUTS;
    const auto seeds = FilesIn(inputs / "seeds");
    ASSERT_FALSE(seeds.empty()) << "no seed configurations in " << inputs;
    auto files = seeds;
    const auto regressions = FilesIn(inputs / "regressions");
    files.insert(files.end(), regressions.begin(), regressions.end());

    zelAPIInitialize();
    int loaded = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        const int32_t result = zelAPILoadXMLConfig(file.string().c_str());
        EXPECT_TRUE(result == RESULT_OK || result == RESULT_INVALID_ARGUMENT || result == RESULT_CONFIG_ERROR)
            << result;
        EXPECT_EQ(trelk::State().config.configLoaded, result == RESULT_OK);
        EXPECT_FALSE(trelk::test::LastNotification().empty());
        loaded += result == RESULT_OK;
    }
    // The seeds are real configurations: most of them load.
    EXPECT_GT(loaded, 0);
}

}  // namespace
