// A 1 kHz status exchange kept three ways, side by side in one run, each idle and
// then beside two busy threads per core: (a) the caller's own loop, sleeping to
// each deadline with std::this_thread::sleep_for, (b) the library's exchange
// thread, (c) the library's thread with real-time scheduling. For each: the
// wake-ups' lateness after their deadline (median, 99th percentile, worst),
// deadlines missed, and whether the controller's watchdog disarmed the drives.
// Then the cost of a committed-status event: the caller's exchange with a status
// callback registered against the same without one. Public header only, against a
// controller in another process found by discovery (trelk-sim), so the same
// program measures the Windows DLL under wine:
//   trelk_exchange_period CONFIG.xml [SECONDS]
// Run inside a private network namespace (scripts/bench-exchange.sh).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "TRELKMotionControlAPI.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::uint32_t PERIOD_MICROSECONDS = 1000;
constexpr std::size_t BINS = 10'001;  // 1 us each up to 10 ms, as the library keeps them
constexpr int EVENT_COST_CALLS = 20'000;

const char* PlatformName() {
#if defined(_WIN32)
    return sizeof(void*) == 8 ? "windows-64" : "windows-32";
#else
    return sizeof(void*) == 8 ? "linux-64" : "linux-32";
#endif
}

struct Figures {
    std::uint32_t cycles = 0, median = 0, p99 = 0, worst = 0, missed = 0;
    bool realtime = false;
};

std::uint32_t Percentile(const std::vector<std::uint32_t>& bins, unsigned percent) {
    std::uint64_t total = 0;
    for (const std::uint32_t count : bins) total += count;
    const std::uint64_t wanted = std::max<std::uint64_t>(1, (total * percent + 99) / 100);
    std::uint64_t seen = 0;
    for (std::size_t bin = 0; bin < bins.size(); ++bin) {
        seen += bins[bin];
        if (seen >= wanted) return static_cast<std::uint32_t>(bin);
    }
    return static_cast<std::uint32_t>(bins.size() - 1);
}

// (a): exchange, then sleep_for to the next deadline; a deadline passed by the time
// it wakes is skipped and counted, as the library's thread does.
Figures CallerLoop(TRELKContext* context, std::chrono::seconds duration) {
    std::vector<std::uint32_t> bins(BINS, 0);
    Figures figures;
    const auto period = std::chrono::microseconds(PERIOD_MICROSECONDS);
    const auto end = Clock::now() + duration;
    auto deadline = Clock::now() + period;
    while (Clock::now() < end) {
        std::this_thread::sleep_for(deadline - Clock::now());
        const auto woke = Clock::now();
        const auto late = std::chrono::duration_cast<std::chrono::microseconds>(woke - deadline).count();
        const std::uint32_t lateness = late < 0 ? 0u : static_cast<std::uint32_t>(late);
        zelxCmdDataExchange(context);
        bins[std::min<std::size_t>(lateness, BINS - 1)] += 1;
        figures.worst = std::max(figures.worst, lateness);
        figures.cycles += 1;
        deadline += period;
        const auto now = Clock::now();
        if (now > deadline) {
            const auto behind = (now - deadline) / period + 1;
            figures.missed += static_cast<std::uint32_t>(behind);
            deadline += behind * period;
        }
    }
    figures.median = Percentile(bins, 50);
    figures.p99 = Percentile(bins, 99);
    return figures;
}

TRELKLinkStatistics Statistics(TRELKContext* context) {
    TRELKLinkStatistics statistics{};
    statistics.size = sizeof statistics;
    zelxStatusGetLinkStatistics(context, &statistics);
    return statistics;
}

// (b) and (c): the library's thread for the duration, its own figures.
Figures LibraryThread(TRELKContext* context, std::chrono::seconds duration, std::uint32_t flags) {
    if (zelxAPIStartExchange(context, PERIOD_MICROSECONDS, flags) != RESULT_OK) {
        std::fprintf(stderr, "the exchange thread did not start\n");
        std::exit(1);
    }
    std::this_thread::sleep_for(duration);
    zelxAPIStopExchange(context);
    const TRELKLinkStatistics statistics = Statistics(context);
    Figures figures;
    figures.cycles = statistics.exchangeCyclesRun;
    figures.median = statistics.exchangeLatenessMedianMicroseconds;
    figures.p99 = statistics.exchangeLatenessP99Microseconds;
    figures.worst = statistics.exchangeLatenessWorstMicroseconds;
    figures.missed = statistics.exchangeDeadlinesMissed;
    figures.realtime = statistics.exchangeRealtimeGranted != 0;
    return figures;
}

// Two threads per core that never sleep.
class Load {
public:
    explicit Load(bool on) {
        if (!on) return;
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < 2 * cores; ++i)
            threads_.emplace_back([this] {
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~Load() {
        stop_ = true;
        for (std::thread& thread : threads_) thread.join();
    }
    Load(const Load&) = delete;
    Load& operator=(const Load&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

std::atomic<std::uint32_t> disarms{0};
std::atomic<std::uint32_t> statusEvents{0};

void TRELK_CALL Watch(const TRELKEvent* event, void*) {
    if (event->kind == TRELK_EVENT_DISARMED) disarms.fetch_add(1);
    if (event->kind == TRELK_EVENT_STATUS) statusEvents.fetch_add(1);
}

bool Armed(TRELKContext* context) {
    std::uint8_t armed = 0;
    return zelxStatusIsArmed(context, &armed) == RESULT_OK && armed == 1;
}

bool ArmAndWait(TRELKContext* context) {
    if (zelxCmdArm(context, 7) != RESULT_OK) return false;
    for (int i = 0; i < 200 && !Armed(context); ++i) {
        zelxCmdDataExchange(context);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Armed(context);
}

// Mean of one caller exchange [us], with or without a status callback taking each commit.
double ExchangeCost(TRELKContext* context, bool withStatusCallback) {
    zelxAPISetEventCallback(context, &Watch, nullptr,
                            withStatusCallback ? (TRELK_EVENT_DISARMED | TRELK_EVENT_STATUS) : TRELK_EVENT_DISARMED);
    const auto start = Clock::now();
    for (int i = 0; i < EVENT_COST_CALLS; ++i) zelxCmdDataExchange(context);
    const auto elapsed = std::chrono::duration<double, std::micro>(Clock::now() - start).count();
    return elapsed / EVENT_COST_CALLS;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: trelk_exchange_period CONFIG.xml [SECONDS]\n");
        return 64;
    }
    const std::chrono::seconds duration(argc > 2 ? std::atoi(argv[2]) : 30);
    TRELKContext* context = nullptr;
    zelxAPIContextCreate(&context);
    if (zelxAPILoadXMLConfig(context, argv[1]) != RESULT_OK) return 1;
    bool connected = false;
    for (int i = 0; i < 200 && !connected; ++i) {
        connected = zelxAPIConnect(context, "", 1, 2000) == RESULT_OK;
        if (!connected) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!connected || !ArmAndWait(context)) {
        std::fprintf(stderr, "no armed connection to the controller\n");
        return 1;
    }
    zelxAPISetEventCallback(context, &Watch, nullptr, TRELK_EVENT_DISARMED);
    std::printf("%s: 1 kHz exchange, %lld s per variant, lateness after each deadline [us]\n", PlatformName(),
                static_cast<long long>(duration.count()));
    std::printf("%s  %-32s %-5s %8s %7s %7s %7s %7s  %s\n", PlatformName(), "variant", "load", "cycles", "median",
                "p99", "max", "missed", "controller watchdog");
    for (const bool loaded : {false, true}) {
        for (int variant = 0; variant < 3; ++variant) {
            const std::uint32_t disarmsBefore = disarms.load();
            Figures figures;
            {
                const Load load(loaded);
                figures = variant == 0 ? CallerLoop(context, duration)
                                       : LibraryThread(context, duration, variant == 2 ? TRELK_EXCHANGE_REALTIME : 0);
            }
            const bool tripped = disarms.load() != disarmsBefore || !Armed(context);
            const char* names[] = {"(a) caller loop, sleep_for", "(b) library thread",
                                   figures.realtime ? "(c) library thread, real-time" : "(c) real-time refused"};
            std::printf("%s  %-32s %-5s %8u %7u %7u %7u %7u  %s\n", PlatformName(), names[variant],
                        loaded ? "busy" : "idle", figures.cycles, figures.median, figures.p99, figures.worst,
                        figures.missed, tripped ? "DISARMED" : "kept");
            std::fflush(stdout);
            if (tripped && !ArmAndWait(context)) return 1;
        }
    }
    const double without = ExchangeCost(context, false);
    const double with = ExchangeCost(context, true);
    std::printf("%s  exchange call: %.2f us without a status callback, %.2f us with one (%+.2f us; %u status events)\n",
                PlatformName(), without, with, with - without, statusEvents.load());
    zelxAPISetEventCallback(context, nullptr, nullptr, 0);
    zelxCmdDisarm(context);
    zelxAPIContextDestroy(context);
    return 0;
}
