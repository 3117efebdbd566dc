// The seeded disturbance layer: the same seed disturbs the same traffic the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "sim/protocol.h"
#include "sim/simulator.h"
#include "sim/wire.h"
#include "tests/sim/sim_client.h"

namespace trelk::sim::test {
namespace {

using std::chrono::milliseconds;
constexpr std::uint32_t REQUESTS = 64;

// Sends a burst of status requests tagged by their output mask and returns the
// tags of the replies in the order they came back.
std::vector<std::uint32_t> AnsweredTags(const Options& options) {
    Simulator sim(options);
    EXPECT_TRUE(sim.Start());
    Client client;
    for (std::uint32_t tag = 0; tag < REQUESTS; ++tag) client.Send(StatusRequest(tag));
    std::vector<std::uint32_t> tags;
    while (auto reply = client.Receive(milliseconds(300))) tags.push_back(wire::LoadU32(reply->bytes, 300));
    return tags;
}

Options Disturbed(std::uint64_t seed) {
    Options options;
    options.seed = seed;
    options.dropPercent = 15;
    options.duplicatePercent = 15;
    options.reorderPercent = 15;
    return options;
}

TEST(SimulatorDisturbance, TheSameSeedDisturbsTheSameTrafficTheSameWay) {
    const auto first = AnsweredTags(Disturbed(42));
    const auto again = AnsweredTags(Disturbed(42));
    const auto other = AnsweredTags(Disturbed(43));
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);

    // The seed's pattern shows every kind of disturbance.
    const std::set<std::uint32_t> distinct(first.begin(), first.end());
    EXPECT_LT(distinct.size(), REQUESTS) << "some requests or replies were dropped";
    EXPECT_GT(first.size(), distinct.size()) << "some were duplicated";
    EXPECT_FALSE(std::is_sorted(first.begin(), first.end())) << "some were reordered";
}

TEST(SimulatorDisturbance, UndisturbedOrOnlyDelayedTrafficLosesNothing) {
    Options delayed;
    delayed.jitter = std::chrono::microseconds(3000);
    for (const Options& options : {Options{}, delayed}) {
        SCOPED_TRACE(options.jitter.count());
        auto tags = AnsweredTags(options);
        std::sort(tags.begin(), tags.end());
        std::vector<std::uint32_t> all(REQUESTS);
        for (std::uint32_t i = 0; i < REQUESTS; ++i) all[i] = i;
        EXPECT_EQ(tags, all);
    }
}

}  // namespace
}  // namespace trelk::sim::test
