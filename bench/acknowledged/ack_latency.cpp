// Round trips of one acknowledged command (the DAC output) through the library,
// against a controller in another process found by discovery, each followed by
// the same datagram's raw round trip (plain blocking socket) to the same
// controller; or whole connections with download:
//   trelk_ack_latency CONFIG.xml [COUNT]
//   trelk_ack_latency --connects CONFIG.xml [COUNT]
// Prints lines led by the library's platform: the library's round trip (median,
// 90th percentile and mean in microseconds) and the raw one with the ratio of the
// medians; or the connection's median with what it takes beyond its prescribed
// pauses. Exits 1 if it cannot connect or a command is not acknowledged.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

#include "TRELKMotionControlAPI.h"
#include "bench/acknowledged/raw_round_trip.h"

namespace {
constexpr int WARM_UP = 20;
constexpr std::uint16_t COMMAND_PORT = 62083;
// Session opening 50 ms, disarm 50 ms, I/O block 10 ms: waits the connection makes by rule.
constexpr double PRESCRIBED_PAUSES_MS = 110;

const char* PlatformName() { return sizeof(void*) == 8 ? (TRELK_PLATFORM_NAME "-64") : (TRELK_PLATFORM_NAME "-32"); }

bool Connect() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (zelAPIConnect("", 10, 2000) == RESULT_OK) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// The library's DAC command as it goes on the wire: header, a word, the volts.
void DacDatagram(std::uint8_t (&datagram)[16], float volts) {
    const std::uint32_t words[3] = {0xAFFCDCB5, 0xA06E, 0};
    std::memcpy(datagram, words, sizeof words);
    std::memcpy(datagram + 12, &volts, sizeof volts);
}

struct Summary {
    double median, ninetieth, mean;
};

Summary Summarise(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const double mean = std::accumulate(values.begin(), values.end(), 0.0) / static_cast<double>(values.size());
    return {values[values.size() / 2], values[values.size() * 9 / 10], mean};
}

template <typename Action>
double MillisecondsOf(Action action) {
    const auto start = std::chrono::steady_clock::now();
    action();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

int MeasureCommands(int count) {
    trelk::bench::RawRoundTrip raw(COMMAND_PORT);
    std::uint8_t dac[16];
    DacDatagram(dac, 1.0f);
    std::vector<double> library;
    std::vector<double> plain;
    library.reserve(static_cast<std::size_t>(count));
    plain.reserve(static_cast<std::size_t>(count));
    // Taken in turns, so that both see the same load of the machine.
    for (int i = -WARM_UP; i < count; ++i) {
        const auto start = std::chrono::steady_clock::now();
        const std::int32_t result = zelCmdSetDACOutput(0, 1.0);
        const auto took = std::chrono::steady_clock::now() - start;
        if (result != RESULT_OK) {
            std::fprintf(stderr, "trelk_ack_latency: command %d answered %d\n", i, result);
            return 1;
        }
        const double rawMicros = raw.IsOpen() ? raw.Once(dac, sizeof dac) : -1;
        if (rawMicros < 0) {
            std::fprintf(stderr, "trelk_ack_latency: the raw round trip %d got no answer\n", i);
            return 1;
        }
        if (i < 0) continue;
        library.push_back(std::chrono::duration<double, std::micro>(took).count());
        plain.push_back(rawMicros);
    }
    const Summary ours = Summarise(library);
    const Summary base = Summarise(plain);
    std::printf("%-10s %5d commands: median %8.1f us, 90%% %8.1f us, mean %8.1f us\n", PlatformName(), count,
                ours.median, ours.ninetieth, ours.mean);
    std::printf("%-10s %5d raw trips: median %8.1f us, 90%% %8.1f us, mean %8.1f us; library/raw %.2fx\n",
                PlatformName(), count, base.median, base.ninetieth, base.mean, ours.median / base.median);
    return 0;
}

int MeasureConnections(int count) {
    std::vector<double> connections;
    for (int i = 0; i < count; ++i) {
        zelAPIDisconnect();
        bool connected = false;
        connections.push_back(MillisecondsOf([&] { connected = zelAPIConnect("", 10, 2000) == RESULT_OK; }));
        if (!connected) {
            std::fprintf(stderr, "trelk_ack_latency: connection %d failed\n", i);
            return 1;
        }
    }
    const Summary connect = Summarise(connections);
    std::printf("%-10s %5d connects : median %8.1f ms, %.1f ms beyond the %.0f ms of prescribed pauses\n",
                PlatformName(), count, connect.median, connect.median - PRESCRIBED_PAUSES_MS, PRESCRIBED_PAUSES_MS);
    return 0;
}
}  // namespace

int main(int argc, char** argv) {
    const bool connections = argc > 1 && std::strcmp(argv[1], "--connects") == 0;
    const int first = connections ? 2 : 1;
    if (argc <= first) {
        std::fprintf(stderr, "usage: trelk_ack_latency [--connects] CONFIG.xml [COUNT]\n");
        return 2;
    }
    const int count = argc > first + 1 ? std::max(1, std::atoi(argv[first + 1])) : (connections ? 10 : 500);
    zelAPIInitialize();
    if (zelAPILoadXMLConfig(argv[first]) != RESULT_OK || !Connect()) {
        std::fprintf(stderr, "trelk_ack_latency: no controller connected\n");
        return 1;
    }
    const int status = connections ? MeasureConnections(count) : MeasureCommands(count);
    zelAPIDisconnect();
    return status;
}
