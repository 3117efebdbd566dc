/*
 * Keeps a network namespace alive through a forked child that unshares it and then becomes cat,
 * reading a pipe whose write end the parent holds. Shell commands enter by the child's process id
 * through nsenter, work inside the process through setns. Apart from that, it can cover /etc/hosts
 * for this process.
 */
#include "tests/support/network_namespaces.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

namespace trelk::test {

bool RunCommand(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

NetworkNamespace::NetworkNamespace() {
    int pipe[2];
    // Close-on-exec drops the child's own copy of the write end when it becomes cat; with that
    // copy open, cat would never see the end of its input and the destructor would wait forever.
    if (::pipe2(pipe, O_CLOEXEC) != 0) return;
    int ready[2];
    if (::pipe2(ready, O_CLOEXEC) != 0) {
        ::close(pipe[0]);
        ::close(pipe[1]);
        return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        // The holder: a namespace of its own, then it waits for the end of its pipe.
        const char made = ::unshare(CLONE_NEWNET) == 0 ? 1 : 0;
        (void)!::write(ready[1], &made, 1);
        if (made == 0) ::_exit(1);
        ::dup2(pipe[0], 0);
        ::execlp("cat", "cat", static_cast<char*>(nullptr));
        ::_exit(1);
    }
    ::close(pipe[0]);
    ::close(ready[1]);
    char made = 0;
    // Waits until the child has left the old namespace, since a command run earlier would enter
    // that one.
    const bool started = child > 0 && ::read(ready[0], &made, 1) == 1 && made == 1;
    ::close(ready[0]);
    holdingPipe_ = pipe[1];
    if (!started) {
        if (child > 0) ::waitpid(child, nullptr, 0);
        return;
    }
    pid_ = child;
    if (!Run("ip link set lo up")) pid_ = -1;
}

NetworkNamespace::~NetworkNamespace() {
    if (holdingPipe_ >= 0) ::close(holdingPipe_);
    if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

// The command is wrapped in single quotes, so it must contain none itself.
bool NetworkNamespace::Run(const std::string& command) const {
    return RunCommand("nsenter -t " + Pid() + " -n sh -c '" + command + "'");
}

bool NetworkNamespace::Within(const std::function<void()>& work) const {
    bool entered = false;
    // setns moves only the calling thread, so the caller stays in its own namespace.
    std::thread thread([&] {
        const int fd = ::open(("/proc/" + Pid() + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
        entered = fd >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
        if (fd >= 0) ::close(fd);
        if (entered) work();
    });
    thread.join();
    return entered;
}

const char* UseHostsFile(const std::string& hostsFile) {
    if (::unshare(CLONE_NEWNS) != 0) return "this process cannot have a mount namespace of its own";
    // Nothing mounted from here on reaches the namespace this one was copied from.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return "its mounts cannot be made private";
    if (::mount(hostsFile.c_str(), "/etc/hosts", nullptr, MS_BIND, nullptr) != 0) return "/etc/hosts cannot be covered";
    return nullptr;
}

}  // namespace trelk::test
