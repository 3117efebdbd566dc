#include "platform/host_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace trelk::platform {

namespace {
int Descriptor(HostLockHandle lock) { return static_cast<int>(static_cast<std::uintptr_t>(lock)); }

// /run/lock is the host's folder for such locks (a memory file system, emptied at
// boot); /tmp where a system has none.
std::string LockFolder() {
    struct stat folder {};
    if (::stat("/run/lock", &folder) == 0 && S_ISDIR(folder.st_mode) && ::access("/run/lock", W_OK) == 0)
        return "/run/lock";
    return "/tmp";
}

// The name the program was started by (whole, where the kernel's task name is cut at
// 15 characters, and the program's own under an emulator, which the task name is not).
std::string ProgramName() {
    const char* name = program_invocation_short_name;
    return name != nullptr && *name != '\0' ? name : "a program";
}

std::string ReadHolder(int fd) {
    char text[256] = {};
    const ssize_t length = ::pread(fd, text, sizeof text - 1, 0);
    std::string holder(text, length > 0 ? static_cast<std::size_t>(length) : 0);
    while (!holder.empty() && (holder.back() == '\n' || holder.back() == '\0')) holder.pop_back();
    return holder;
}
}  // namespace

HostLockAttempt TryHostLock(const std::string& name) {
    HostLockAttempt attempt;
    const std::string path = LockFolder() + "/trelk-" + name + ".lock";
    bool writable = true;
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) {
        // Whoever made the file, every user's program must be able to take the lock.
        (void)::fchmod(fd, 0666);
    } else {
        // Another user's file in a folder that lets only its owner write it: locking
        // needs no more than reading.
        writable = false;
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) return attempt;
    }
    int locked;
    do locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        if (errno == EWOULDBLOCK) {
            attempt.heldElsewhere = true;
            attempt.holder = ReadHolder(fd);
        }
        ::close(fd);
        return attempt;
    }
    if (writable) {
        // Who holds it, for the program that is refused.
        char text[256];
        const int length = std::snprintf(text, sizeof text, "%s (pid %ld)\n", ProgramName().c_str(),
                                         static_cast<long>(::getpid()));
        if (::ftruncate(fd, 0) == 0 && length > 0) (void)!::pwrite(fd, text, static_cast<std::size_t>(length), 0);
    }
    attempt.lock = static_cast<HostLockHandle>(static_cast<std::uintptr_t>(fd));
    return attempt;
}

void ReleaseHostLock(HostLockHandle lock) {
    if (lock != NO_HOST_LOCK) ::close(Descriptor(lock));
}

}  // namespace trelk::platform
