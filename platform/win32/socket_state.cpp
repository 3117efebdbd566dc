/*
 * Maps each socket to its shared state. CreateUdpSocket attaches the state, waits and receives
 * look it up, and CloseSocket detaches it. The mutex guards the map alone, not the fields of a
 * state.
 */
#include "platform/win32/socket_state.h"

#include <mutex>
#include <unordered_map>

namespace trelk::platform::win32 {

namespace {
struct Registry {
    std::mutex mutex;
    std::unordered_map<SOCKET, std::shared_ptr<SocketState>> states;
};

// Never destroyed: sockets may still be closed while the process ends.
Registry& Sockets() {
    static Registry* registry = new Registry;
    return *registry;
}
}  // namespace

SocketState::~SocketState() {
    if (arrival != nullptr) ::CloseHandle(arrival);
}

bool AttachSocketState(SOCKET socket) {
    auto state = std::make_shared<SocketState>();
    state->arrival = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (state->arrival != nullptr && ::WSAEventSelect(socket, state->arrival, FD_READ) != 0) {
        ::CloseHandle(state->arrival);
        // Cleared so that the destructor does not close the handle again.
        state->arrival = nullptr;
    }
    const bool registered = state->arrival != nullptr;
    Registry& registry = Sockets();
    const std::lock_guard lock(registry.mutex);
    // Assignment replaces a state left under the same value, as the system reuses socket handles.
    registry.states[socket] = std::move(state);
    return registered;
}

std::shared_ptr<SocketState> SocketStateOf(SOCKET socket) {
    Registry& registry = Sockets();
    const std::lock_guard lock(registry.mutex);
    const auto found = registry.states.find(socket);
    // The caller's reference keeps the event open even if the socket is detached meanwhile.
    return found == registry.states.end() ? nullptr : found->second;
}

void DetachSocketState(SOCKET socket) {
    // Declared before the lock and so destroyed after it: a last reference closes the event with
    // the mutex released.
    std::shared_ptr<SocketState> state;
    Registry& registry = Sockets();
    const std::lock_guard lock(registry.mutex);
    const auto found = registry.states.find(socket);
    if (found == registry.states.end()) return;
    state = std::move(found->second);  // the event closes when the last user lets go
    registry.states.erase(found);
}

}  // namespace trelk::platform::win32
