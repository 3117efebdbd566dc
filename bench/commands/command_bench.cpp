// A move's acknowledgement latency through the library against the same round trip
// made with a plain blocking receive. Run inside a private network namespace.
#include <benchmark/benchmark.h>

#include <chrono>

#include "TRELKMotionControlAPI.h"
#include "base/controller_state.h"
#include "bench/support/raw_peer.h"
#include "bench/support/simulated_controller.h"
#include "sim/simulator.h"
#include "tests/support/default_context.h"

using namespace trelk;
using trelk::bench::Datagram;
using trelk::bench::RawPeer;
using namespace trelk::bench;

namespace {

void MoveThroughTheLibrary(benchmark::State& run) {
    sim::Simulator simulator(LateAnswers());
    simulator.Start();
    if (!ConnectLibrary(run)) return;
    zelCmdArm(7);
    State().status.image.armed = 1;  // as the next exchange would commit it
    for (auto _ : run) benchmark::DoNotOptimize(zelCmdExecuteMove(0, 0.0, 60.0, 10.0, 2, 1));
    zelAPIInitialize();
}

void MoveWithBlockingReceive(benchmark::State& run) {
    sim::Simulator simulator(LateAnswers());
    simulator.Start();
    RawPeer host;
    std::uint32_t loopback = 0;
    platform::ParseIPv4("127.0.0.1", loopback);
    const std::vector<std::uint8_t> move = Datagram(28, 0xD032);
    std::vector<std::uint8_t> buffer(1200);
    for (auto _ : run) {
        host.SendTo(loopback, 62083, move);
        benchmark::DoNotOptimize(host.ReceiveBlocking(buffer));
    }
}

}  // namespace

BENCHMARK(MoveThroughTheLibrary)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(MoveWithBlockingReceive)->Unit(benchmark::kMicrosecond)->UseRealTime();

BENCHMARK_MAIN();
