// Arbitrary bytes written as a configuration file and loaded through the export.
// Besides crashes, a load must end with one of its three results and mark the
// configuration loaded exactly when it succeeded.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "TRELKMotionControlAPI.h"
#include "base/controller_state.h"
#include "tests/support/default_context.h"

namespace {

const std::string& InputPath() {
    static const std::string path = [] {
        std::random_device random;
        return (std::filesystem::temp_directory_path() /
                ("trelk-fuzz-" + std::to_string(random()) + std::to_string(random()) + ".xml"))
            .string();
    }();
    return path;
}

void RemoveInput() {
    std::remove(InputPath().c_str());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zelAPIInitialize();
    std::atexit(RemoveInput);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (!file) std::abort();
    const bool written = std::fwrite(data, 1, size, file) == size;
    if (std::fclose(file) != 0 || !written) std::abort();

    const int32_t result = zelAPILoadXMLConfig(InputPath().c_str());
    if (result != RESULT_OK && result != RESULT_INVALID_ARGUMENT && result != RESULT_CONFIG_ERROR) __builtin_trap();
    if (trelk::State().config.configLoaded != (result == RESULT_OK)) __builtin_trap();
    return 0;
}
