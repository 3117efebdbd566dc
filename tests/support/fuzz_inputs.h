// The inputs a fuzz target's folder keeps: its seeds, then every input the fuzzer
// ever found a fault with (regressions/), each group in name order. Files whose
// names start with a dot (editor and tool leftovers) are not inputs.
#pragma once

#include <algorithm>
#include <filesystem>
#include <vector>

namespace trelk::test {

inline std::vector<std::filesystem::path> FuzzInputFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    if (!std::filesystem::exists(folder)) return files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path().filename().string().front() != '.') files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

struct FuzzInputs {
    std::vector<std::filesystem::path> seeds;
    std::vector<std::filesystem::path> all;  // the seeds, then the regressions
};

inline FuzzInputs KeptFuzzInputs(const std::filesystem::path& inputs) {
    FuzzInputs kept;
    kept.seeds = FuzzInputFiles(inputs / "seeds");
    kept.all = kept.seeds;
    const auto regressions = FuzzInputFiles(inputs / "regressions");
    kept.all.insert(kept.all.end(), regressions.begin(), regressions.end());
    return kept;
}

}  // namespace trelk::test
