// The ordinary test build's run of a fuzz target: every seed and every input the
// fuzzer ever found a fault with (kept in regressions/) goes through the target once
// more. A target stops the process on a fault, which fails the test.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "tests/support/fuzz_inputs.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// TRELK_FUZZ_SUITE names the target, e.g. StatusReplyFuzzReplay.
TEST(TRELK_FUZZ_SUITE, EverySeedAndRegressionRunsThroughTheTarget) {
    const std::filesystem::path inputs = TRELK_FUZZ_INPUTS;
    const trelk::test::FuzzInputs kept = trelk::test::KeptFuzzInputs(inputs);
    ASSERT_FALSE(kept.seeds.empty()) << "no seeds in " << inputs;
    const auto& files = kept.all;

    int argc = 0;
    char** argv = nullptr;
    LLVMFuzzerInitialize(&argc, &argv);
    for (const auto& file : files) {
        SCOPED_TRACE(file.string());
        std::ifstream stream(file, std::ios::binary);
        ASSERT_TRUE(stream) << "cannot read " << file;
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
        EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
    }
}

}  // namespace
