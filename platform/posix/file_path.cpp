#include "platform/file_path.h"

namespace trelk::platform {

// A POSIX file name is bytes: both encodings name the file by them.
std::string PathAsText(const char* path, PathEncoding) { return path; }

}  // namespace trelk::platform
