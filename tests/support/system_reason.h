#pragma once
// The system's own words for a file that is not there, as the library and trelkctl
// pass them on: each system (and wine) words them its own way, so a test asks the
// system rather than writing them out.
#include <cerrno>
#include <string>
#include <system_error>

namespace trelk::test {

enum class Missing { File, Folder };

inline std::string NoSuchFileReason([[maybe_unused]] Missing what = Missing::File) {
#ifdef _WIN32
    // ERROR_FILE_NOT_FOUND, or ERROR_PATH_NOT_FOUND when a folder on the way is missing.
    std::string reason = std::system_category().message(what == Missing::File ? 2 : 3);
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
    return reason;
#else
    return std::generic_category().message(ENOENT);
#endif
}

}  // namespace trelk::test
