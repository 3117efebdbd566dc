/*
 * Opens the path, checks on the open descriptor that it is a regular file, and lets ReadBounded do
 * the reading with a callback around read.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/bounded_read.h"

namespace trelk::platform {

namespace {
// Closes the file on whichever return is taken; copying is barred because a second owner would
// close the same number again.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

FileRead Unreadable(std::string& reason, int error) {
    reason = std::generic_category().message(error);
    return FileRead::Unreadable;
}

}  // namespace

FileRead ReadRegularFile(const char* path, PathEncoding, std::size_t limit, std::vector<char>& contents,
                         std::string& reason) {
    contents.clear();
    reason.clear();
    // O_NONBLOCK: opening a fifo for reading would otherwise wait for a writer.
    const Descriptor file(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) return Unreadable(reason, errno);
    struct stat info {};
    // Asked of the descriptor, not the path, so the file checked is the file read even if the name
    // is replaced meanwhile.
    if (::fstat(file.get(), &info) != 0) return Unreadable(reason, errno);
    // A folder is a wrong path like a missing file, not a special file.
    if (S_ISDIR(info.st_mode)) return Unreadable(reason, EISDIR);
    if (!S_ISREG(info.st_mode)) return FileRead::NotRegular;

    // A size of 0 may still hide contents, as under /proc: ReadBounded then starts with one byte
    // of room and grows.
    const unsigned long long claimed = info.st_size > 0 ? static_cast<unsigned long long>(info.st_size) : 0;
    const FileRead read = ReadBounded(claimed, limit, contents, [&file](char* buffer, std::size_t room) -> long long {
        for (;;) {
            const ssize_t got = ::read(file.get(), buffer, room);
            if (got >= 0 || errno != EINTR) return got;
        }
    });
    // errno is still that of the failed read, since ReadBounded only clears the vector after it.
    return read == FileRead::Unreadable ? Unreadable(reason, errno) : read;
}

}  // namespace trelk::platform
