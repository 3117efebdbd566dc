// A 1 kHz cyclic exchange thread beside an application thread whose moves the
// controller never answers (each waits out its 100 tries): the worst exchange call
// and the cycles it missed, with one lock around every call (the library as it was
// with one lock: the command keeps it through its waits; here the benchmark itself
// holds a lock of its own around each call of both threads) against the two paths.
// Run inside a private network namespace (scripts/bench.sh).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "TRELKMotionControlAPI.h"
#include "base/controller_state.h"
#include "bench/support/simulated_controller.h"
#include "sim/simulator.h"
#include "tests/support/default_context.h"

using namespace trelk;
using namespace trelk::bench;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::uint32_t CODE_MOVE = 0xD032;
constexpr auto CYCLE = std::chrono::milliseconds(1);
constexpr auto RUN_TIME = std::chrono::seconds(2);
// The application's pause between one move's end and the next: without it a thread
// that takes the one lock again at once starves the exchange altogether.
constexpr auto BETWEEN_MOVES = std::chrono::milliseconds(10);

struct CycleRecord {
    Clock::duration worstCall{0};
    long cycles = 0;
    long missed = 0;       // cycle starts skipped behind an exchange call that lasted a cycle or more
    long lateWakeups = 0;  // cycle starts skipped behind a shorter call that the system started late
    long failedExchanges = 0;
};

// The exchange every CYCLE on its own schedule, as a real-time loop runs it: a cycle
// whose start has passed by the time the previous call returns is counted and skipped:
// as missed when that call itself lasted a cycle or more (the library held it up), as
// a late wake-up when a shorter call only began late (the machine's load).
// The one lock of the library as it was, taken around every call when the variant asks for it.
class OneLock {
public:
    explicit OneLock(bool on) : on_(on) {}
    template <class Call>
    auto Around(Call&& call) {
        std::unique_lock<std::mutex> held(lock_, std::defer_lock);
        if (on_) held.lock();
        return call();
    }

private:
    bool on_;
    std::mutex lock_;
};

CycleRecord ExchangeEveryCycle(const std::atomic<bool>& stop, OneLock& oneLock) {
    CycleRecord record;
    const Clock::time_point start = Clock::now();
    long cycle = 0;
    while (!stop.load()) {
        std::this_thread::sleep_until(start + cycle * CYCLE);
        const Clock::time_point called = Clock::now();
        if (oneLock.Around([] { return zelCmdDataExchange(); }) != RESULT_OK) ++record.failedExchanges;
        const Clock::time_point returned = Clock::now();
        record.worstCall = std::max(record.worstCall, returned - called);
        ++record.cycles;
        ++cycle;
        while (start + cycle * CYCLE <= returned) {
            ++(returned - called >= CYCLE ? record.missed : record.lateWakeups);
            ++cycle;
        }
    }
    return record;
}

void ExchangeBesideUnansweredMoves(benchmark::State& run, bool oneLock) {
    sim::Options options;
    options.recordLimit = 4096;
    sim::Simulator simulator(options);
    simulator.Start();
    if (!ConnectLibrary(run, 60000, 1)) return;
    zelCmdArm(7);
    const Clock::time_point armDeadline = Clock::now() + std::chrono::seconds(2);
    while (State().status.image.armed == 0 && Clock::now() < armDeadline) {
        zelCmdDataExchange();
        std::this_thread::sleep_for(CYCLE);
    }
    if (State().status.image.armed == 0) {
        run.SkipWithError("the controller did not arm");
        return;
    }
    simulator.DropNth(CODE_MOVE, 0);
    OneLock serialised(oneLock);

    CycleRecord record;
    long moves = 0;
    long movesUnanswered = 0;
    for (auto _ : run) {
        std::atomic<bool> stop{false};
        std::thread application([&] {
            while (!stop.load()) {
                ++moves;
                if (serialised.Around([] { return zelCmdExecuteMove(0, 10.0, 600.0, 100.0, 4, 77); }) ==
                    RESULT_NO_RESPONSE)
                    ++movesUnanswered;
                std::this_thread::sleep_for(BETWEEN_MOVES);
            }
        });
        std::thread cyclic([&] { record = ExchangeEveryCycle(stop, serialised); });
        std::this_thread::sleep_for(RUN_TIME);
        stop.store(true);
        cyclic.join();
        application.join();
    }
    zelAPIInitialize();

    run.counters["worst_call_us"] =
        static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(record.worstCall).count());
    run.counters["missed_cycles"] = static_cast<double>(record.missed);
    run.counters["late_wakeups"] = static_cast<double>(record.lateWakeups);
    run.counters["cycles"] = static_cast<double>(record.cycles);
    run.counters["failed_exchanges"] = static_cast<double>(record.failedExchanges);
    run.counters["moves"] = static_cast<double>(moves);
    run.counters["moves_unanswered"] = static_cast<double>(movesUnanswered);
}

void OneLock(benchmark::State& run) { ExchangeBesideUnansweredMoves(run, true); }
void TwoPaths(benchmark::State& run) { ExchangeBesideUnansweredMoves(run, false); }

// Prints the two runs side by side after the table, with the goal.
class CycleReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            auto counter = [&](const char* name) {
                const auto found = run.counters.find(name);
                return found == run.counters.end() ? -1.0 : static_cast<double>(found->second);
            };
            results_[run.run_name.function_name] = {counter("worst_call_us"), counter("missed_cycles"),
                                                    counter("late_wakeups")};
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto one = results_.find("OneLock");
        const auto two = results_.find("TwoPaths");
        if (one == results_.end() || two == results_.end()) return;
        std::printf("worst exchange call: one lock %.0f us, two paths %.0f us (ratio %.1f); missed cycles: %.0f "
                    "against %.0f (late wake-ups %.0f and %.0f)\n",
                    one->second.worstCallUs, two->second.worstCallUs,
                    two->second.worstCallUs > 0 ? one->second.worstCallUs / two->second.worstCallUs : 0.0,
                    one->second.missed, two->second.missed, one->second.lateWakeups, two->second.lateWakeups);
        const bool met = two->second.worstCallUs < 1000 && two->second.missed == 0;
        std::printf("goal (two paths: worst call under 1000 us, no missed cycle): %s\n", met ? "met" : "NOT met");
    }

private:
    struct Result {
        double worstCallUs;
        double missed;
        double lateWakeups;
    };
    std::map<std::string, Result> results_;
};

}  // namespace

BENCHMARK(OneLock)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(TwoPaths)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CycleReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
