// The benchmarks' reporter: everything goes on to the console, and each
// benchmark's median is kept for the ratio lines printed first.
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

}  // namespace vantrel::bench
