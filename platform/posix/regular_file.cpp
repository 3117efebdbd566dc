#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace trelk::platform {

namespace {
constexpr std::size_t READ_CHUNK = 64 * 1024;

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
}  // namespace

FileRead ReadRegularFile(const char* path, std::size_t limit, std::vector<char>& contents) {
    contents.clear();
    // O_NONBLOCK: opening a fifo for reading would otherwise wait for a writer.
    const Descriptor file(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) return FileRead::Unreadable;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return FileRead::Unreadable;
    // A folder is a wrong path like a missing file, not a special file.
    if (S_ISDIR(info.st_mode)) return FileRead::Unreadable;
    if (!S_ISREG(info.st_mode)) return FileRead::NotRegular;

    // The claimed size is only a first guess of the room needed: one byte more,
    // so that a file that did not grow ends with the second read.
    const std::size_t claimed = info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0;
    contents.resize((claimed < limit ? claimed : limit) + 1);
    std::size_t length = 0;
    for (;;) {
        if (length > limit) {
            contents.clear();
            return FileRead::TooLarge;
        }
        if (length == contents.size()) contents.resize(contents.size() + READ_CHUNK);
        const ssize_t got = ::read(file.get(), contents.data() + length, contents.size() - length);
        if (got < 0) {
            if (errno == EINTR) continue;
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
