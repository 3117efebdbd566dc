#pragma once
// Several simulated controllers at once, each on an address of its own, as a
// user rehearses picking one of them by its serial number. A host broadcasts
// its discovery request to its network's .255 address; on loopback that is an
// ordinary local address, and the system hands a request sent there to one
// socket only. So the group listens on each discovery address once and hands
// every request to each controller of that network, which answers from its own
// address as a real one does.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim/simulator.h"

namespace trelk::sim {

class ControllerGroup {
public:
    // One controller per entry; their own discovery listening is switched off.
    explicit ControllerGroup(std::vector<Options> controllers);
    ~ControllerGroup();  // stops and joins
    ControllerGroup(const ControllerGroup&) = delete;
    ControllerGroup& operator=(const ControllerGroup&) = delete;

    // Binds every socket and starts the threads; false (nothing served) if a bind failed.
    bool Start();
    void Stop();

    std::size_t Size() const { return controllers_.size(); }
    Simulator& operator[](std::size_t index) { return *controllers_.at(index).simulator; }
    const Options& OptionsOf(std::size_t index) const { return controllers_.at(index).options; }

private:
    struct Controller {
        Options options;
        std::unique_ptr<Simulator> simulator;
    };
    struct Listener;

    std::vector<Controller> controllers_;
    std::vector<std::unique_ptr<Listener>> listeners_;
};

}  // namespace trelk::sim
