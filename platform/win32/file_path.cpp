/*
 * Converts narrow paths in either encoding to UTF-16 for wide system calls, and to ANSI code page
 * text for showing. PathAsText goes through WidePath and falls back to the path's own bytes when a
 * conversion fails.
 */
#include "platform/file_path.h"

#include <windows.h>

#include "platform/win32/wide_path.h"

namespace trelk::platform {

namespace win32 {

bool WidePath(const char* path, PathEncoding encoding, std::wstring& wide) {
    const UINT codePage = encoding == PathEncoding::Utf8 ? CP_UTF8 : CP_ACP;
    // Length -1 makes the count include the terminator: "a.txt" gives 6. Zero means the bytes are
    // invalid in this code page.
    const int length = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0);
    if (length <= 0) return false;
    wide.resize(static_cast<std::size_t>(length));
    if (::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, path, -1, wide.data(), length) != length) return false;
    wide.pop_back();  // the terminator, which wstring keeps on its own
    return true;
}

}  // namespace win32

std::string PathAsText(const char* path, PathEncoding encoding) {
    if (encoding == PathEncoding::System) return path;
    std::wstring wide;
    // Bytes that are not UTF-8 are shown as they came.
    if (!win32::WidePath(path, encoding, wide)) return path;
    // Characters the code page lacks may become "?", so the result may no longer name the file.
    const int length = ::WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, "?", nullptr);
    if (length <= 0) return path;
    std::string text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, text.data(), length, "?", nullptr);
    text.pop_back();
    return text;
}

}  // namespace trelk::platform
