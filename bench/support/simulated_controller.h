#pragma once
// The simulated controller the benchmarks measure against, and a library connected to it.
#include <benchmark/benchmark.h>

#include <chrono>

#include "TRELKMotionControlAPI.h"
#include "base/controller_state.h"
#include "sim/simulator.h"
#include "tests/support/default_context.h"

namespace trelk::bench {

// Every answer this late: the round trip a slow controller on a real network needs.
inline constexpr auto ANSWER_LATENCY = std::chrono::microseconds(250);

inline sim::Options LateAnswers() {
    sim::Options options;
    options.latency = ANSWER_LATENCY;
    return options;
}

// A fresh library with a configuration marked loaded (the records' contents do not
// matter for timing), connected to the simulator. False after SkipWithError.
inline bool ConnectLibrary(benchmark::State& run, std::int32_t linkTimeout = 60000, std::int32_t cyclePeriod = 10) {
    zelAPIInitialize();
    State().config.configLoaded = true;
    for (AxisConfig& axis : State().config.axisConfig) axis.CountsPerUnit = 1.0f;
    if (zelAPIConnect("", cyclePeriod, linkTimeout) == RESULT_OK) return true;
    run.SkipWithError("no connection to the simulator");
    return false;
}

}  // namespace trelk::bench
