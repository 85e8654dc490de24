// What the benchmark programs share: their set-up, and a reporter that
// passes everything on to the console and keeps each benchmark's median for
// the ratio lines printed first.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace vantrel::bench {

class MedianKeeper : public benchmark::ConsoleReporter {
public:
    MedianKeeper() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred)
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    // Runs the benchmarks the arguments chose, then prints each entry's
    // median with what it times (entries with `name` and `what`).
    template <class Entries>
    void RunAndPrintMedians(const Entries& entries) {
        benchmark::RunSpecifiedBenchmarks(this);
        benchmark::Shutdown();
        std::printf("\n%-18s %12s  %s\n", "benchmark", "median (us)", "what it times");
        for (const auto& entry : entries) PrintMedian(entry.name, entry.what);
        std::printf("\n");
    }
    void PrintMedian(const char* name, const char* what) const {
        const auto m = medians_.find(name);
        if (m == medians_.end())
            std::printf("%-18s %12s  %s\n", name, "not measured", what);
        else
            std::printf("%-18s %12.2f  %s\n", name, m->second, what);
    }
    void PrintRatio(const char* label, const char* codec, const char* floor, const char* target) const {
        const auto a = medians_.find(codec), b = medians_.find(floor);
        if (a == medians_.end() || b == medians_.end() || b->second <= 0)
            std::printf("%s: not measured (%s)\n", label, target);
        else
            std::printf("%s: %.2fx (%s)\n", label, a->second / b->second, target);
    }

private:
    using Run = benchmark::BenchmarkReporter::Run;
    std::map<std::string, double> medians_;
};

// Sets the library up with the program's arguments, the repetitions of all
// benchmarks run in a shuffled order, so that a slow spell of the machine
// falls on a codec call and its floor alike. False for an unknown argument.
inline bool InitializeInterleaved(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    return !benchmark::ReportUnrecognizedArguments(count, args.data());
}

}  // namespace vantrel::bench
