// A fresh folder of the running test's own, for the files its programs read and
// write: ctest runs the tests side by side, so no two may share one.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace trelk::test {

inline std::filesystem::path TestFolder() {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    std::replace(name.begin(), name.end(), '/', '_');  // parameterised tests' names
    const std::filesystem::path folder = std::filesystem::path(TRELK_TOOLS_TEST_DIR) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace trelk::test
