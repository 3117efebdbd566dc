// What the simulated controller's servo loops cost: one second of simulated time
// with eight servo axes moving, against the same moves on eight stepper axes,
// which follow their profiles alone. The goal is at most 2 % of one core for the
// eight servo axes. Opens no socket: the controller model is driven directly.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "sim/controller_model.h"
#include "sim/wire.h"

namespace {

using namespace trelk::sim;
namespace p = protocol;

// Sent in the session request and repeated in the arm request, so that both name the same session.
constexpr std::uint32_t SESSION = 0xBE7C;

// The zeroed buffer means a caller stores only the fields it cares about and the rest travel as
// zeros. The size must leave room for the magic and the code.
Bytes Command(std::uint32_t code, std::size_t size) {
    Bytes bytes(size, 0);
    wire::StoreU32(bytes, p::MAGIC_OFFSET, p::PACKET_MAGIC);
    wire::StoreU32(bytes, p::CODE_OFFSET, code);
    return bytes;
}

// Eight axes of the given output type with the example configuration's servo filter,
// 100 counts per unit, armed.
class Machine {
public:
    // Brings the model to an armed state by the same datagrams a host would send: per axis its
    // record and its filter, then the session, then the arm. All of them are handled at the
    // starting value of now_, so no simulated time passes during the setup.
    explicit Machine(std::int32_t outputType) : model_(Identity{}, 0x0100007F, LinkWatchdog(std::chrono::milliseconds(0))) {
        for (int axis = 0; axis < p::AXES; ++axis) {
            Bytes record = Command(p::code::AXIS_CONFIG, p::axis_config_request::SIZE);
            wire::StoreU16(record, p::axis_config_request::AXIS, static_cast<std::uint16_t>(axis));
            const std::size_t at = p::axis_config_request::RECORD;
            // The one setting that differs between the two benchmarks; everything else about the
            // axes is identical, so their costs can be subtracted.
            wire::StoreI32(record, at + p::axis_record::CONTROL_OUTPUT_TYPE, outputType);
            wire::StoreF32(record, at + p::axis_record::COUNTS_PER_UNIT, 100.0f);
            // The limits are the ends of the 32-bit range, far from the 50 units × 100 = 5000
            // counts that a move covers.
            wire::StoreI32(record, at + p::axis_record::SOFT_LIMIT_HI, 0x7FFFFFFF);
            wire::StoreI32(record, at + p::axis_record::SOFT_LIMIT_LO, static_cast<std::int32_t>(0x80000000u));
            wire::StoreI32(record, at + p::axis_record::MAX_ERROR_F, 100);
            Handle(record);
            Bytes filter = Command(p::code::PID_CONFIG, p::pid_config_request::SIZE);
            wire::StoreU16(filter, p::pid_config_request::AXIS, static_cast<std::uint16_t>(axis));
            const std::size_t pid = p::pid_config_request::RECORD;
            const std::int32_t words[] = {16000, 0, 7500, 0, 0, 0, 5243, 64};
            // The eight words lie back to back from the start of the record, 4 bytes each, so the
            // last one (k = 7) is stored at pid + 28.
            for (std::size_t k = 0; k < 8; ++k) wire::StoreI32(filter, pid + 4 * k, words[k]);
            wire::StoreI32(filter, pid + p::pid_record::MAX_ERROR_F, 100);
            Handle(filter);
        }
        // The session goes before the arm because the arm request refers to it by its id.
        Bytes session = Command(p::code::SESSION, p::session_request::SIZE);
        wire::StoreU32(session, p::session_request::SESSION_ID, SESSION);
        wire::StoreU32(session, p::session_request::CYCLE_PERIOD, 10);
        Handle(session);
        Bytes arm = Command(p::code::ARM, p::arm_request::SIZE);
        wire::StoreU16(arm, p::arm_request::ARM, 1);
        wire::StoreU32(arm, p::arm_request::SESSION_ID, SESSION);
        Handle(arm);
    }

    // Every axis moves 50 units back or forth (about 0.7 s), then the second runs out.
    bool RunOneSecond() {
        // Flipped before use: the first call moves by -50 units, the second by +50, and so on.
        // Each pair cancels out, so the commanded positions do not drift however many iterations
        // the library chooses.
        direction_ = -direction_;
        for (int axis = 0; axis < p::AXES; ++axis) {
            Bytes move = Command(p::code::MOVE, p::move_request::SIZE);
            wire::StoreU16(move, p::move_request::MOVE_TYPE, p::move_request::RELATIVE);
            wire::StoreU16(move, p::move_request::AXIS, static_cast<std::uint16_t>(axis));
            wire::StoreF32(move, p::move_request::POSITION, 50.0f * static_cast<float>(direction_));
            // Each ramp takes 90 / 500 = 0.18 s and covers 8.1 units, which leaves 33.8 units at
            // full speed, or 0.38 s. The profile lasts about 0.74 s and so ends before the next
            // call reverses it.
            wire::StoreF32(move, p::move_request::ACCELERATION, 500.0f);
            wire::StoreF32(move, p::move_request::SPEED, 90.0f);
            Handle(move);
        }
        // The clock steps only after every axis has its move, so all eight start at the same
        // simulated instant and AdvanceTo then works through the whole second in one call.
        now_ += std::chrono::seconds(1);
        model_.AdvanceTo(now_);
        return model_.Armed();
    }
    // One axis without a servo loop is enough for false.
    bool ServoAxes() const {
        for (int axis = 0; axis < p::AXES; ++axis)
            if (!model_.ServoAxis(axis)) return false;
        return true;
    }

private:
    // Hands the model a datagram as if it had arrived on the command port at the current simulated
    // time. It does not move that time on; only RunOneSecond does.
    void Handle(const Bytes& datagram) { model_.Handle(datagram, p::COMMAND_PORT, now_); }

    // Kept for the whole benchmark, so positions and the armed state carry over from one iteration
    // to the next.
    ControllerModel model_;
    Clock::time_point now_ = Clock::time_point{} + std::chrono::seconds(1);
    int direction_ = 1;
};

// The machine is built and checked before the timed loop, so configuring and arming it do not
// count towards the result.
void SimulatedSecond(benchmark::State& run, std::int32_t outputType) {
    Machine machine(outputType);
    // Without this check a wrongly configured machine would still give a time, and the comparison
    // of servo with stepper axes would mean nothing.
    if (machine.ServoAxes() != (outputType == p::axis_record::OUTPUT_DAC)) {
        run.SkipWithError("the axes are not what the benchmark measures");
        return;
    }
    for (auto _ : run) {
        // A disarm ends the benchmark with an error, since later iterations would no longer
        // measure eight moving axes.
        if (!machine.RunOneSecond()) {
            run.SkipWithError("the controller disarmed");
            return;
        }
    }
}

void EightStepperAxes(benchmark::State& run) { SimulatedSecond(run, 1); }
void EightServoAxes(benchmark::State& run) { SimulatedSecond(run, p::axis_record::OUTPUT_DAC); }

// Finalize looks the results up under these two function names; after a rename here alone its
// summary line would no longer appear.
BENCHMARK(EightStepperAxes)->Unit(benchmark::kMicrosecond);
BENCHMARK(EightServoAxes)->Unit(benchmark::kMicrosecond);

// Prints the share of one core that a simulated second takes, and the servo loops' part.
class CoreShareReporter : public benchmark::ConsoleReporter {
public:
    // Notes the figure for the summary, then lets the base class print its usual table.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            // A benchmark run once is taken directly. With repetitions the separate runs are
            // passed over and only their mean is kept, so that one figure stands for each
            // benchmark.
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            // CPU time in seconds per iteration: one iteration is one simulated second.
            if ((single || mean) && run.iterations > 0 && !run.error_occurred)
                cpuSeconds_[run.run_name.str()] = run.cpu_accumulated_time / static_cast<double>(run.iterations);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        // Either may be absent, for example when a command-line filter selects one benchmark or a
        // run ended in an error. There is then nothing to compare and only the table is printed.
        const auto servo = cpuSeconds_.find("EightServoAxes");
        const auto stepper = cpuSeconds_.find("EightStepperAxes");
        if (servo == cpuSeconds_.end() || stepper == cpuSeconds_.end()) return;
        // CPU seconds per simulated second are already a fraction of one core: 0.015 s prints as
        // 1.500 %. The stepper figure is the cost of the same moves without servo loops, so the
        // difference is what the loops add.
        std::printf("EightServoAxes: %.3f %% of one core (goal at most 2 %%); EightStepperAxes: %.3f %%; "
                    "the servo loops add %.3f %%\n",
                    100 * servo->second, 100 * stepper->second, 100 * (servo->second - stepper->second));
    }

private:
    std::map<std::string, double> cpuSeconds_;
};

}  // namespace

// Written out because the reporter has to be passed to RunSpecifiedBenchmarks. An argument that
// the library does not recognise ends the program with 1; the goal is only printed and does not
// affect the exit code.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    CoreShareReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
