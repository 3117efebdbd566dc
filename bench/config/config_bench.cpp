// Loading the example configuration through the export against parsing the same
// file with the XML parser alone: the load should cost at most three parses.
// Also the hostile million-level file, to see that it stays fast. Opens no socket.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include <pugixml.hpp>

#include "TRELKMotionControlAPI.h"
#include "config/xml_file.h"

namespace {

void LoadThroughExport(benchmark::State& run) {
    zelAPIInitialize();
    for (auto _ : run) {
        if (zelAPILoadXMLConfig(TRELK_SAMPLE_CONFIG) != RESULT_OK) {
            run.SkipWithError("the example configuration does not load");
            return;
        }
    }
}

// The baseline: the whole file read and parsed as the parser does by default.
void ParseWithPugixml(benchmark::State& run) {
    for (auto _ : run) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_file(TRELK_SAMPLE_CONFIG));
    }
}

// The same with the parse options of the loader, which keep white-space text.
void ParseWithLoaderOptions(benchmark::State& run) {
    for (auto _ : run) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_file(TRELK_SAMPLE_CONFIG, trelk::CXMLFile::PARSE_OPTIONS));
    }
}

// A million nested elements holding the maximum velocity of the X axis.
void LoadMillionNestedElements(benchmark::State& run) {
    const std::string path = (std::filesystem::temp_directory_path() / "trelk-bench-nested.xml").string();
    {
        std::string text = "<TRELKConfig><X-Axis><MaxVelocity>";
        for (int i = 0; i < 1'000'000; ++i) text += "<a>";
        text += "7";
        for (int i = 0; i < 1'000'000; ++i) text += "</a>";
        text += "</MaxVelocity></X-Axis></TRELKConfig>";
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) {
            run.SkipWithError("cannot write the nested file");
            return;
        }
        std::fwrite(text.data(), 1, text.size(), file);
        std::fclose(file);
    }
    zelAPIInitialize();
    for (auto _ : run) benchmark::DoNotOptimize(zelAPILoadXMLConfig(path.c_str()));
    std::filesystem::remove(path);
}

BENCHMARK(LoadThroughExport)->Unit(benchmark::kMicrosecond);
BENCHMARK(ParseWithPugixml)->Unit(benchmark::kMicrosecond);
BENCHMARK(ParseWithLoaderOptions)->Unit(benchmark::kMicrosecond);
BENCHMARK(LoadMillionNestedElements)->Unit(benchmark::kMillisecond)->Iterations(5);

// Prints the load's cost in parses after the table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        // Single runs give their time; repeated runs give it by their mean.
        for (const Run& run : runs) {
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            const bool mean = run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean";
            if ((single || mean) && run.iterations > 0) {
                realTime_[run.run_name.str()] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto load = realTime_.find("LoadThroughExport");
        for (const char* baseline : {"ParseWithPugixml", "ParseWithLoaderOptions"}) {
            const auto parse = realTime_.find(baseline);
            if (load == realTime_.end() || parse == realTime_.end() || parse->second <= 0) continue;
            std::printf("LoadThroughExport / %s = %.2f (target at most 3.00 against ParseWithPugixml)\n", baseline,
                        load->second / parse->second);
        }
    }

private:
    std::map<std::string, double> realTime_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
