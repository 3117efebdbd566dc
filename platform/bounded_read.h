#pragma once
// The read loop of ReadRegularFile on every OS: at most limit bytes, whatever size
// the file claims.
#include <cstddef>
#include <vector>

#include "platform/regular_file.h"

namespace trelk::platform {

inline constexpr std::size_t READ_CHUNK = 64 * 1024;

// readSome(buffer, room) reads up to room bytes into buffer and returns how many,
// 0 at the end of the file, or a negative number when the read failed.
template <class ReadSome>
FileRead ReadBounded(unsigned long long claimedSize, std::size_t limit, std::vector<char>& contents,
                     ReadSome&& readSome) {
    // The claimed size is only a first guess of the room needed: one byte more,
    // so that a file that did not grow ends with the second read.
    const std::size_t claimed = claimedSize < limit ? static_cast<std::size_t>(claimedSize) : limit;
    contents.resize(claimed + 1);
    std::size_t length = 0;
    for (;;) {
        if (length > limit) {
            contents.clear();
            return FileRead::TooLarge;
        }
        if (length == contents.size()) contents.resize(contents.size() + READ_CHUNK);
        const long long got = readSome(contents.data() + length, contents.size() - length);
        if (got < 0) {
            contents.clear();
            return FileRead::Unreadable;
        }
        if (got == 0) break;
        length += static_cast<std::size_t>(got);
    }
    contents.resize(length);
    return FileRead::Read;
}

}  // namespace trelk::platform
