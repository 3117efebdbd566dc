/*
 * Sorts simulators by the discovery address of their network and runs one socket and one thread
 * per address, each passing the datagrams it receives to the simulators on its list. Start brings
 * up the simulators first, then opens every discovery socket, and only then starts threads, so a
 * failed bind is found before any request is handed out. Stop goes the other way: the listener
 * threads hold plain pointers to the simulators and are joined before those are stopped.
 */
#include "sim/controller_group.h"

#include <atomic>
#include <thread>

#include "sim/endpoints.h"
#include "sim/protocol.h"

namespace trelk::sim {

namespace {
// How long the listening thread waits before it looks whether it should stop.
constexpr long RECEIVE_WAIT_MICROSECONDS = 5000;
// A discovery request is 12 bytes; anything up to this is read whole and left to the controllers to judge.
constexpr std::size_t RECEIVE_CAPACITY = 2048;

// Text that does not parse gives 0, which then goes through the discovery address lookup like any
// other address.
std::uint32_t ParsedAddress(const std::string& text) {
    std::uint32_t address = 0;
    return platform::ParseIPv4(text.c_str(), address) ? address : 0;
}
}  // namespace

// The discovery socket of one network and the controllers it hands requests to.
struct ControllerGroup::Listener {
    std::uint32_t discoveryAddress = 0;
    // Not owned, and not guarded by a lock: the list is filled before the thread starts and stays
    // unchanged while it runs.
    std::vector<Simulator*> controllers;
    platform::SocketHandle socket = platform::CLOSED_SOCKET;
    std::atomic<bool> running{false};
    std::thread thread;

    void Loop() {
        std::vector<std::uint8_t> buffer(RECEIVE_CAPACITY);
        while (running.load()) {
            // The timeout brings the loop back to the running flag, so an idle thread notices a
            // stop within about 5 ms.
            if (platform::WaitReadable(socket, RECEIVE_WAIT_MICROSECONDS) != platform::Readiness::Ready) continue;
            std::uint32_t source = 0;
            std::uint16_t port = 0;
            const long length = platform::ReceiveFrom(socket, buffer.data(), buffer.size(), &source, &port);
            if (length < 0) continue;
            // Cut to the received length, so that a controller can judge the size of the datagram;
            // an empty datagram is passed on as an empty request.
            const std::vector<std::uint8_t> request(buffer.begin(), buffer.begin() + length);
            for (Simulator* controller : controllers) controller->DeliverDiscoveryRequest(request, source, port);
        }
    }

    void Stop() {
        running.store(false);
        // The thread uses the socket until it has been joined, so closing comes after this. A
        // listener whose thread never started skips the join.
        if (thread.joinable()) thread.join();
        platform::CloseSocket(socket);
        socket = platform::CLOSED_SOCKET;
    }
};

ControllerGroup::ControllerGroup(std::vector<Options> controllers) {
    for (Options& options : controllers) {
        options.listenForDiscovery = false;
        // The simulator is built before the options are moved into the entry, as they are empty
        // shells afterwards.
        auto simulator = std::make_unique<Simulator>(options);
        controllers_.push_back({std::move(options), std::move(simulator)});
    }
}

ControllerGroup::~ControllerGroup() { Stop(); }

bool ControllerGroup::Start() {
    // Starting a running group restarts it, and the listener list is empty before it is built
    // again.
    Stop();
    for (Controller& controller : controllers_) {
        const std::uint32_t discovery = DiscoveryAddressFor(ParsedAddress(controller.options.address));
        Listener* listener = nullptr;
        for (auto& existing : listeners_)
            if (existing->discoveryAddress == discovery) listener = existing.get();
        if (!listener) {
            listeners_.push_back(std::make_unique<Listener>());
            listener = listeners_.back().get();
            listener->discoveryAddress = discovery;
        }
        listener->controllers.push_back(controller.simulator.get());
        if (!controller.simulator->Start()) {
            Stop();
            return false;
        }
    }
    for (auto& listener : listeners_) {
        listener->socket = OpenDiscoverySocket(listener->discoveryAddress);
        if (listener->socket == platform::CLOSED_SOCKET) {
            Stop();
            return false;
        }
    }
    for (auto& listener : listeners_) {
        listener->running.store(true);
        // The listener is held through a unique_ptr, so the captured pointer stays valid even if
        // the vector moves its elements.
        listener->thread = std::thread([raw = listener.get()] { raw->Loop(); });
    }
    return true;
}

void ControllerGroup::Stop() {
    for (auto& listener : listeners_) listener->Stop();
    listeners_.clear();
    for (Controller& controller : controllers_) controller.simulator->Stop();
}

}  // namespace trelk::sim
