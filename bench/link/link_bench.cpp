// The data exchange against a bare send and receive of the same sizes, and a whole
// connection against the pauses and round trips it is made of. Run inside a private
// network namespace (scripts/bench.sh).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>

#include "TRELKMotionControlAPI.h"
#include "base/controller_state.h"
#include "bench/support/raw_peer.h"
#include "bench/support/simulated_controller.h"
#include "platform/clock.h"
#include "sim/simulator.h"
#include "tests/support/default_context.h"

using namespace trelk;
using trelk::bench::Datagram;
using trelk::bench::RawPeer;
using namespace trelk::bench;

namespace {

std::uint32_t Loopback() {
    std::uint32_t address = 0;
    platform::ParseIPv4("127.0.0.1", address);
    return address;
}

std::vector<std::uint8_t> StatusReply(std::uint32_t sessionId) {
    std::vector<std::uint8_t> reply = Datagram(404, 0x4000D05F);
    std::memcpy(reply.data() + 308, &sessionId, 4);
    return reply;
}

// One status reply waiting, then one exchange: what a 10 ms cycle costs the caller.
void DataExchangeWithOneReplyWaiting(benchmark::State& run) {
    sim::Simulator simulator;
    simulator.Start();
    simulator.DropNth(0xA033, 0);  // the replies come from the peer, one per call
    if (!ConnectLibrary(run)) return;
    RawPeer controller;
    std::uint32_t address = 0;
    std::uint16_t cyclicPort = 0;
    platform::LocalEndpoint(State().link.cyclicEndpoint->socket, address, cyclicPort);
    const std::vector<std::uint8_t> reply = StatusReply(State().link.sessionId);
    for (auto _ : run) {
        controller.SendTo(address, cyclicPort, reply);
        benchmark::DoNotOptimize(zelCmdDataExchange());
    }
    zelAPIInitialize();
}

// The same traffic without the library: a 156-byte send and a non-blocking receive.
void BareSendAndReceive(benchmark::State& run) {
    sim::Simulator simulator;
    simulator.Start();
    simulator.DropNth(0xA033, 0);
    RawPeer host;
    RawPeer controller;
    const std::vector<std::uint8_t> request = Datagram(156, 0xA033);
    const std::vector<std::uint8_t> reply = StatusReply(1);
    std::vector<std::uint8_t> buffer(1200);
    for (auto _ : run) {
        controller.SendTo(Loopback(), host.port(), reply);
        host.SendTo(Loopback(), 62083, request);
        platform::WaitReadable(host.socket(), 10);
        benchmark::DoNotOptimize(host.ReceiveNow(buffer));
    }
}

// A whole connection (discovery, session, disarm, sixteen records, I/O block) with
// every answer 250 us late.
void ConnectWithDownload(benchmark::State& run) {
    sim::Simulator simulator(LateAnswers());
    simulator.Start();
    for (auto _ : run) {
        if (!ConnectLibrary(run)) return;
        run.PauseTiming();
        zelAPIDisconnect();
        run.ResumeTiming();
    }
}

// What the connection cannot do faster: its prescribed pauses (session 50 ms, disarm
// 50 ms, I/O block 10 ms) and eighteen round trips with the same late answers.
void PausesAndRoundTrips(benchmark::State& run) {
    sim::Simulator simulator(LateAnswers());
    simulator.Start();
    RawPeer host;
    const std::vector<std::uint8_t> disarm = Datagram(20, 0xD014);
    std::vector<std::uint8_t> buffer(1200);
    for (auto _ : run) {
        platform::SleepMilliseconds(50 + 50 + 10);
        for (int i = 0; i < 18; ++i) {
            host.SendTo(Loopback(), 62083, disarm);
            host.ReceiveBlocking(buffer);
        }
    }
}

}  // namespace

BENCHMARK(DataExchangeWithOneReplyWaiting)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareSendAndReceive)->Unit(benchmark::kMicrosecond);
BENCHMARK(ConnectWithDownload)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(PausesAndRoundTrips)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

BENCHMARK_MAIN();
