/*
 * Runs trelkctl to its end and gathers its output; a child still running after one minute gives
 * status -1, a failed start the untouched default result.
 */
#include "tests/tools/child_process.h"

namespace trelk::test {

TrelkctlResult RunTrelkctl(const std::filesystem::path& folder, const std::vector<std::string>& arguments) {
    ChildProcess process(folder, "trelkctl");
    TrelkctlResult result;
    if (!process.Start(TRELKCTL_PROGRAM, arguments)) return result;
    result.exitStatus = process.WaitForExit(std::chrono::minutes(1)).value_or(-1);
    result.out = process.Stdout();
    result.err = process.Stderr();
    return result;
}

}  // namespace trelk::test
