// Every seed and every input the fuzzer ever found a fault with, loaded again.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "TRELKMotionControlAPI.h"
#include "base/controller_state.h"
#include "tests/support/default_context.h"
#include "tests/support/fuzz_inputs.h"
#include "tests/support/notification_reader.h"

namespace {

TEST(FuzzCorpusReplay, EveryInputLoadsOrFailsWithItsCode) {
    const std::filesystem::path inputs = TRELK_FUZZ_INPUTS;
    const trelk::test::FuzzInputs kept = trelk::test::KeptFuzzInputs(inputs);
    ASSERT_FALSE(kept.seeds.empty()) << "no seed configurations in " << inputs;
    const auto& files = kept.all;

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
