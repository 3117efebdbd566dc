/*
 * Turns signals into something a caller can wait on: the handler writes a byte into a pipe, and
 * WaitQuitEvent polls the read end. Nothing here reads that byte back, which is why the event
 * stays signalled. Output is separate from this: ReleaseConsole only sets a flag that WriteConsole
 * checks, and standard output itself stays open.
 */
#include "platform/console.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace trelk::platform {

namespace {
// Starts at -1, the value of NO_QUIT_EVENT, so ConsoleQuitEvent can return it unchanged before a
// pipe exists.
std::atomic<int> quitReadEnd{-1};
std::atomic<int> quitWriteEnd{-1};
std::atomic<bool> released{false};

// Runs in signal context: only async-signal-safe calls, errno preserved.
void ControlEventHandler(int) {
    int saved = errno;
    int fd = quitWriteEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const char quit = 'q';
        // The write end is non-blocking: a full pipe refuses the byte instead of hanging the
        // handler, and the bytes already in it keep the event signalled.
        [[maybe_unused]] ssize_t ignored = ::write(fd, &quit, 1);
    }
    errno = saved;
}
}  // namespace

ConsoleHandle AttachConsole() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        // Both ends are stored before the handlers are installed, so the first signal already
        // finds its pipe.
        quitReadEnd.store(ends[0]);
        quitWriteEnd.store(ends[1]);
    }
    struct sigaction action {};
    action.sa_handler = ControlEventHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int event : {SIGINT, SIGQUIT, SIGHUP, SIGTERM}) ::sigaction(event, &action, nullptr);
    released.store(false);
    return static_cast<ConsoleHandle>(static_cast<std::uintptr_t>(STDOUT_FILENO));
}

void WriteConsole(ConsoleHandle output, const char* text, std::size_t length) {
    if (output == NO_CONSOLE || released.load()) return;
    while (length > 0) {
        ssize_t written = ::write(static_cast<int>(static_cast<std::uintptr_t>(output)), text, length);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;  // console write failures are not reported
        text += written;
        length -= static_cast<std::size_t>(written);
    }
}

void ReleaseConsole() { released.store(true); }

QuitEvent ConsoleQuitEvent() { return quitReadEnd.load(); }

bool WaitQuitEvent(QuitEvent event, long timeoutMicroseconds) {
    if (event < 0) return false;
    pollfd watched{event, POLLIN, 0};
    // 2,500,000 us becomes 2 s and 500,000,000 ns.
    const timespec timeout{timeoutMicroseconds / 1'000'000, (timeoutMicroseconds % 1'000'000) * 1000};
    return ::ppoll(&watched, 1, &timeout, nullptr) == 1 && (watched.revents & POLLIN);
}

bool StandardStreamLost(int stream) {
    // A pipe whose reader closed reports an error condition to a readiness wait at once.
    pollfd watched{stream, POLLIN, 0};
    const timespec now{0, 0};
    const int ready = ::ppoll(&watched, 1, &now, nullptr);
    // Pending input is no loss; an event without POLLIN, or a failed poll, is.
    return ready < 0 || (ready > 0 && !(watched.revents & POLLIN));
}

}  // namespace trelk::platform
