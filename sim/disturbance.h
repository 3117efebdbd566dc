#pragma once
// The seeded disturbance layer: it drops, duplicates, delays and reorders what
// the controller receives and what it sends. Each direction draws from its own
// generator, and every datagram draws the same amount of randomness whatever the
// settings, so a seed gives the same verdicts for the same traffic.
#include <chrono>
#include <cstdint>
#include <random>

namespace trelk::sim {

class Disturbance {
public:
    struct Settings {
        double dropPercent = 0, duplicatePercent = 0, reorderPercent = 0;
        std::chrono::microseconds jitter{0};
    };
    enum class Direction { Inbound, Outbound };
    struct Verdict {
        bool drop = false;
        bool duplicate = false;
        bool reorder = false;  // held back until the next datagram has passed
        std::chrono::microseconds delay{0};
    };

    Disturbance(std::uint64_t seed, const Settings& settings);
    Verdict Next(Direction direction);
    bool Active() const;

private:
    Settings settings_;
    std::mt19937_64 inbound_;
    std::mt19937_64 outbound_;
};

}  // namespace trelk::sim
