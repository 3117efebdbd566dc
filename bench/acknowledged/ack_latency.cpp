// Round trips of one acknowledged command (the DAC output) through the library,
// against a controller in another process found by discovery:
//   trelk_ack_latency CONFIG.xml [COUNT]
// Prints one line: the library's platform, the count and the round trip's
// median, 90th percentile and mean in microseconds. Exits 1 if it cannot connect
// or a command is not acknowledged.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <thread>
#include <vector>

#include "TRELKMotionControlAPI.h"

namespace {
constexpr int WARM_UP = 20;

const char* PlatformName() { return sizeof(void*) == 8 ? (TRELK_PLATFORM_NAME "-64") : (TRELK_PLATFORM_NAME "-32"); }

bool Connect() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (zelAPIConnect("", 10, 2000) == RESULT_OK) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: trelk_ack_latency CONFIG.xml [COUNT]\n");
        return 2;
    }
    const int count = argc > 2 ? std::max(1, std::atoi(argv[2])) : 500;
    zelAPIInitialize();
    if (zelAPILoadXMLConfig(argv[1]) != RESULT_OK || !Connect()) {
        std::fprintf(stderr, "trelk_ack_latency: no controller connected\n");
        return 1;
    }
    std::vector<double> micros;
    micros.reserve(static_cast<std::size_t>(count));
    for (int i = -WARM_UP; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t result = zelCmdSetDACOutput(0, 1.0);
        const auto took = std::chrono::steady_clock::now() - start;
        if (result != RESULT_OK) {
            std::fprintf(stderr, "trelk_ack_latency: command %d answered %d\n", i, result);
            zelAPIDisconnect();
            return 1;
        }
        if (i >= 0) micros.push_back(std::chrono::duration<double, std::micro>(took).count());
    }
    zelAPIDisconnect();
    std::sort(micros.begin(), micros.end());
    const double mean = std::accumulate(micros.begin(), micros.end(), 0.0) / static_cast<double>(micros.size());
    std::printf("%-10s %5d commands: median %8.1f us, 90%% %8.1f us, mean %8.1f us\n", PlatformName(), count,
                micros[micros.size() / 2], micros[micros.size() * 9 / 10], mean);
    return 0;
}
