#pragma once
// Reading a whole configuration-sized file without ever blocking on what the
// path names: a fifo, a terminal or a device is refused before anything is read.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/file_path.h"

namespace trelk::platform {

enum class FileRead {
    Read,        // contents hold the whole file
    Unreadable,  // missing, a folder, no permission, or a read error
    NotRegular,  // a fifo, device or socket
    TooLarge,    // more than the limit; reading stopped there
    NotText,     // a UTF-8 path that is not UTF-8 (Windows; elsewhere a name is bytes)
};

// Opens path (a name in encoding) without blocking and reads at most limit bytes of a regular file
// into contents (resized to the file's length). The size the file claims is not
// trusted: a file that grows past limit while being read is TooLarge too. For
// Unreadable, reason holds the system's words for it ("No such file or directory").
FileRead ReadRegularFile(const char* path, PathEncoding encoding, std::size_t limit, std::vector<char>& contents,
                         std::string& reason);

}  // namespace trelk::platform
