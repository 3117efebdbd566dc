#include "platform/regular_file.h"

#include <windows.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "platform/bounded_read.h"
#include "platform/win32/wide_path.h"

namespace trelk::platform {

namespace {
class FileHandle {
public:
    explicit FileHandle(HANDLE handle) : handle_(handle) {}
    ~FileHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

FileRead Unreadable(std::string& reason, DWORD error) {
    reason = std::system_category().message(static_cast<int>(error));
    // The system's words end with a full stop and a line break.
    while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r' || reason.back() == '.')) reason.pop_back();
    return FileRead::Unreadable;
}
}  // namespace

FileRead ReadRegularFile(const char* path, PathEncoding encoding, std::size_t limit, std::vector<char>& contents,
                         std::string& reason) {
    contents.clear();
    reason.clear();
    std::wstring wide;
    if (!win32::WidePath(path, encoding, wide)) {
        // A UTF-8 path that is not UTF-8 is the caller's mistake, not the system's.
        if (encoding == PathEncoding::Utf8) return FileRead::NotText;
        return Unreadable(reason, ERROR_INVALID_NAME);
    }
    // Others may read while the file is open, not write: a file being written is
    // refused rather than read half-way. Backup semantics let a folder open, so
    // that it is told apart below. Opening a pipe or a device never waits.
    const FileHandle file(::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return Unreadable(reason, ::GetLastError());
    // Pipes, consoles and character devices (NUL, COM1) are not files on a disk.
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) return FileRead::NotRegular;
    BY_HANDLE_FILE_INFORMATION info{};
    // A disk or volume opened as a device has no file information.
    if (!::GetFileInformationByHandle(file.get(), &info)) return FileRead::NotRegular;
    // A folder is a wrong path like a missing file, not a special file.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        reason = std::generic_category().message(EISDIR);
        return FileRead::Unreadable;
    }

    const unsigned long long claimed = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    const FileRead read = ReadBounded(claimed, limit, contents, [&file](char* buffer, std::size_t room) -> long long {
        DWORD got = 0;
        const auto asked = static_cast<DWORD>(room < READ_CHUNK ? room : READ_CHUNK);  // a DWORD per read
        if (!::ReadFile(file.get(), buffer, asked, &got, nullptr)) return -1;
        return got;
    });
    return read == FileRead::Unreadable ? Unreadable(reason, ::GetLastError()) : read;
}

}  // namespace trelk::platform
