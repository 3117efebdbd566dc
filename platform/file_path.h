#pragma once
// File names as callers hand them over: in the system's own narrow encoding (on
// Windows the ANSI code page, elsewhere the bytes of the name), or in UTF-8, in
// which any name can be written on every system.
#include <string>

namespace trelk::platform {

enum class PathEncoding {
    System,  // Windows: the ANSI code page, as the C run-time's fopen takes it; elsewhere the bytes
    Utf8,    // Windows: UTF-8, any name; elsewhere the bytes, as with System
};

// The name as the library's texts carry it (Windows: the ANSI code page, with '?'
// for a character it lacks; elsewhere the bytes as they are).
std::string PathAsText(const char* path, PathEncoding encoding);

}  // namespace trelk::platform
