#pragma once
// A caller's narrow file name as the wide name Windows' file functions take.
#include <string>

#include "platform/file_path.h"

namespace trelk::platform::win32 {

// False when path is not valid text of its encoding.
bool WidePath(const char* path, PathEncoding encoding, std::wstring& wide);

}  // namespace trelk::platform::win32
