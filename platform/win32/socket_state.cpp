#include "platform/win32/socket_state.h"

#include <mutex>
#include <unordered_map>

namespace trelk::platform::win32 {

namespace {
// A closed socket's event and buffer, kept for the next socket: a socket made for
// each command would otherwise cost an event's creation and closing (under wine each
// a round trip to its server) and a buffer's allocation.
struct Leftover {
    HANDLE arrival;
    std::vector<char> heldBytes;
};
constexpr std::size_t KEPT_LEFTOVERS = 4;

struct Registry {
    std::mutex mutex;
    std::unordered_map<SOCKET, std::shared_ptr<SocketState>> states;
    std::vector<Leftover> leftovers;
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
    Registry& registry = Sockets();
    {
        const std::lock_guard lock(registry.mutex);
        if (!registry.leftovers.empty()) {
            // It may still be set for the closed socket: that costs the new one's first
            // check a receive that finds nothing, no more.
            state->arrival = registry.leftovers.back().arrival;
            state->heldBytes = std::move(registry.leftovers.back().heldBytes);
            registry.leftovers.pop_back();
        }
    }
    if (state->arrival == nullptr) state->arrival = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (state->arrival != nullptr && ::WSAEventSelect(socket, state->arrival, FD_READ) != 0) {
        ::CloseHandle(state->arrival);
        state->arrival = nullptr;
    }
    const bool registered = state->arrival != nullptr;
    const std::lock_guard lock(registry.mutex);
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
    std::shared_ptr<SocketState> state;
    Registry& registry = Sockets();
    const std::lock_guard lock(registry.mutex);
    const auto found = registry.states.find(socket);
    if (found == registry.states.end()) return;
    state = std::move(found->second);  // the event closes when the last user lets go
    registry.states.erase(found);
    // The socket is closed, so its event is no longer the system's to set; kept
    // only when no wait still holds the state.
    if (state.use_count() == 1 && state->arrival != nullptr && registry.leftovers.size() < KEPT_LEFTOVERS) {
        registry.leftovers.push_back({state->arrival, std::move(state->heldBytes)});
        state->arrival = nullptr;
    }
}

}  // namespace trelk::platform::win32
