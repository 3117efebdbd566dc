#pragma once
// Network namespaces a test makes inside its own private one, for a host, a router
// and a controller on networks of their own: each is held by a child process that
// ends when the test does (however it ends), and nothing in them is visible outside.
#include <functional>
#include <string>

namespace trelk::test {

class NetworkNamespace {
public:
    NetworkNamespace();  // loopback up; ok() says whether it was made
    ~NetworkNamespace();
    NetworkNamespace(const NetworkNamespace&) = delete;
    NetworkNamespace& operator=(const NetworkNamespace&) = delete;
    bool ok() const { return pid_ > 0; }
    // The holder's process id, as "ip link set ... netns" takes it.
    std::string Pid() const { return std::to_string(pid_); }

    // Runs a shell command in this namespace; true when it succeeded.
    bool Run(const std::string& command) const;
    // Runs work on a thread of this process that has entered this namespace: the
    // sockets it opens belong to it. True when the thread could enter it.
    bool Within(const std::function<void()>& work) const;

private:
    int pid_ = -1;
    int holdingPipe_ = -1;  // its closing ends the holder
};

// Runs a shell command in the test's own namespace; true when it succeeded.
bool RunCommand(const std::string& command);

// Gives this process a mount namespace of its own in which hostsFile lies over
// /etc/hosts, so that the system's resolver answers the names the test chose.
// Call it before the process starts a thread. Why it could not, or nullptr.
const char* UseHostsFile(const std::string& hostsFile);

}  // namespace trelk::test
