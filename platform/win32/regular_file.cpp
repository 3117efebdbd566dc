#include "platform/regular_file.h"

#include <windows.h>

#include <string>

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

}  // namespace

FileRead ReadRegularFile(const char* path, PathEncoding encoding, std::size_t limit, std::vector<char>& contents) {
    contents.clear();
    std::wstring wide;
    if (!win32::WidePath(path, encoding, wide)) return FileRead::NotText;
    // Others may read while the file is open, not write: a file being written is
    // refused rather than read half-way. Backup semantics let a folder open, so
    // that it is told apart below. Opening a pipe or a device never waits.
    const FileHandle file(::CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) return FileRead::Unreadable;
    // Pipes, consoles and character devices (NUL, COM1) are not files on a disk.
    if (::GetFileType(file.get()) != FILE_TYPE_DISK) return FileRead::NotRegular;
    BY_HANDLE_FILE_INFORMATION info{};
    // A disk or volume opened as a device has no file information.
    if (!::GetFileInformationByHandle(file.get(), &info)) return FileRead::NotRegular;
    // A folder is a wrong path like a missing file, not a special file.
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return FileRead::Unreadable;

    const unsigned long long claimed = (static_cast<unsigned long long>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    return ReadBounded(claimed, limit, contents, [&file](char* buffer, std::size_t room) -> long long {
        DWORD got = 0;
        const auto asked = static_cast<DWORD>(room < READ_CHUNK ? room : READ_CHUNK);  // a DWORD per read
        if (!::ReadFile(file.get(), buffer, asked, &got, nullptr)) return -1;
        return got;
    });
}

}  // namespace trelk::platform
