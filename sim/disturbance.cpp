#include "sim/disturbance.h"

namespace trelk::sim {

namespace {
// A value in [0, 1) from the generator's 53 high bits; unlike the standard
// distributions this is the same on every standard library.
double Uniform(std::mt19937_64& generator) { return static_cast<double>(generator() >> 11) * 0x1.0p-53; }

// Streams of the two directions must differ for one seed.
constexpr std::uint64_t OUTBOUND_STREAM = 0x9E3779B97F4A7C15ULL;
}  // namespace

Disturbance::Disturbance(std::uint64_t seed, const Settings& settings)
    : settings_(settings), inbound_(seed), outbound_(seed ^ OUTBOUND_STREAM) {}

bool Disturbance::Active() const {
    return settings_.dropPercent > 0 || settings_.duplicatePercent > 0 || settings_.reorderPercent > 0 ||
           settings_.jitter.count() > 0;
}

Disturbance::Verdict Disturbance::Next(Direction direction) {
    std::mt19937_64& generator = direction == Direction::Inbound ? inbound_ : outbound_;
    const double drop = Uniform(generator) * 100.0;
    const double duplicate = Uniform(generator) * 100.0;
    const double reorder = Uniform(generator) * 100.0;
    const double delay = Uniform(generator);
    Verdict verdict;
    verdict.drop = drop < settings_.dropPercent;
    verdict.duplicate = duplicate < settings_.duplicatePercent;
    verdict.reorder = reorder < settings_.reorderPercent;
    verdict.delay = std::chrono::microseconds(static_cast<long long>(delay * static_cast<double>(settings_.jitter.count())));
    return verdict;
}

}  // namespace trelk::sim
