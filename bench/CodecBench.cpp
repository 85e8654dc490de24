// Times loading and saving a state file against a floor: the same file
// opened with std::fopen, exactly the bytes the codec reads or writes
// (the one block a load reads; the runs of consecutive offsets a save
// writes, taken from EncodeState), and closed. A save is timed with the
// flush to disk and, through FlushSwitch.cpp, without it; its floors are
// the bare writes with and without fsync. After the table it prints the
// median of each and each codec call's ratio to its floor.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "FieldMap.h"
#include "FlushSwitch.h"
#include "Process.h"
#include "StateFile.h"

namespace {

using namespace vantrel;
namespace fm = vantrel::fieldmap;

// A file of 256 KiB, the order of size of a whole emulator state, in a
// folder of its own that goes away at the end of the run.
constexpr std::size_t kStateSize = 256 * 1024;

class StateFolder {
public:
    StateFolder() : folder_(std::filesystem::temp_directory_path() / ("vantrel-bench-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(folder_);
        std::vector<char> bytes(kStateSize);
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + (i >> 9));
        std::ofstream(file(), std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    ~StateFolder() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    StateFolder(const StateFolder&) = delete;
    StateFolder& operator=(const StateFolder&) = delete;

    std::filesystem::path file() const { return folder_ / "state.zst"; }

private:
    std::filesystem::path folder_;
};

// What a save writes, as the runs of consecutive offsets the codec writes
// with one call each.
struct Run {
    std::uint32_t offset;
    std::vector<std::uint8_t> bytes;
};

std::vector<Run> RunsOf(Patches patches) {
    std::sort(patches.begin(), patches.end(), [](const Patch& a, const Patch& b) { return a.offset < b.offset; });
    std::vector<Run> runs;
    for (const Patch& p : patches) {
        if (runs.empty() || runs.back().offset + runs.back().bytes.size() != p.offset) runs.push_back({p.offset, {}});
        runs.back().bytes.push_back(p.value);
    }
    return runs;
}

struct Setup {
    std::filesystem::path path;
    EditorFields fields;  // as loaded, with every check box ticked
    std::vector<Run> runs;
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

// ---- Loading -----------------------------------------------------------

void LoadStateBench(benchmark::State& state) {
    const Setup& s = TheSetup();
    EditorFields fields = s.fields;
    for (auto _ : state) {
        if (LoadState(s.path, fields).failed()) return state.SkipWithError("LoadState failed");
        benchmark::DoNotOptimize(fields);
    }
}

// The file half of LoadState: the checks, the open and the one read.
void ReadBench(benchmark::State& state) {
    const Setup& s = TheSetup();
    std::vector<std::uint8_t> block;
    for (auto _ : state) {
        if (statefile::Read(s.path, fm::kFirstOffset, fm::kMinimumFileSize - fm::kFirstOffset, fm::kMinimumFileSize, block)
                .failed())
            return state.SkipWithError("statefile::Read failed");
        benchmark::DoNotOptimize(block.data());
    }
}

void LoadFloorWith(benchmark::State& state, bool buffered) {
    const Setup& s = TheSetup();
    std::vector<std::uint8_t> block(fm::kMinimumFileSize - fm::kFirstOffset);
    for (auto _ : state) {
        std::FILE* file = std::fopen(s.path.c_str(), "rb");
        if (file == nullptr) return state.SkipWithError("fopen failed");
        if (!buffered) std::setvbuf(file, nullptr, _IONBF, 0);
        const bool ok = std::fseek(file, fm::kFirstOffset, SEEK_SET) == 0 &&
                        std::fread(block.data(), 1, block.size(), file) == block.size();
        std::fclose(file);
        if (!ok) return state.SkipWithError("read failed");
        benchmark::DoNotOptimize(block.data());
    }
}

// The floor as the C library gives it by default, and the same without
// the stream buffer: one read call straight into the block.
void LoadFloor(benchmark::State& state) { LoadFloorWith(state, true); }
void LoadFloorUnbuffered(benchmark::State& state) { LoadFloorWith(state, false); }

// ---- Saving --------------------------------------------------------------

void EncodeStateBench(benchmark::State& state) {
    const Setup& s = TheSetup();
    for (auto _ : state) {
        Patches patches;
        if (EncodeState(s.fields, patches).failed()) return state.SkipWithError("EncodeState failed");
        benchmark::DoNotOptimize(patches.data());
    }
}

void SaveStateBench(benchmark::State& state, bool flush) {
    const Setup& s = TheSetup();
    EditorFields fields = s.fields;
    bench::flushToDisk = flush;
    for (auto _ : state)
        if (SaveState(s.path, fields).failed()) return state.SkipWithError("SaveState failed");
    bench::flushToDisk = true;
}

void SaveFloor(benchmark::State& state, bool flush) {
    const Setup& s = TheSetup();
    for (auto _ : state) {
        std::FILE* file = std::fopen(s.path.c_str(), "r+b");
        if (file == nullptr) return state.SkipWithError("fopen failed");
        bool ok = true;
        for (const Run& run : s.runs)
            ok = ok && std::fseek(file, static_cast<long>(run.offset), SEEK_SET) == 0 &&
                 std::fwrite(run.bytes.data(), 1, run.bytes.size(), file) == run.bytes.size();
        if (flush) ok = ok && std::fflush(file) == 0 && fsync(fileno(file)) == 0;
        ok = std::fclose(file) == 0 && ok;
        if (!ok) return state.SkipWithError("write failed");
    }
}

// ---- Figures ---------------------------------------------------------

// Passes everything on to the console and keeps each benchmark's median.
class MedianKeeper : public benchmark::ConsoleReporter {
public:
    MedianKeeper() : ConsoleReporter(OO_None) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median" && !run.error_occurred)
                medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    void PrintMedian(const char* name) const {
        const auto m = medians_.find(name);
        if (m == medians_.end())
            std::printf("%-22s %12s\n", name, "not measured");
        else
            std::printf("%-22s %12.2f\n", name, m->second);
    }
    void PrintRatio(const char* label, const char* codec, const char* floor, const char* target) const {
        const auto a = medians_.find(codec), b = medians_.find(floor);
        if (a == medians_.end() || b == medians_.end() || b->second <= 0)
            std::printf("%s: not measured\n", label);
        else
            std::printf("%s: %.2fx (%s)\n", label, a->second / b->second, target);
    }

private:
    using Run = benchmark::BenchmarkReporter::Run;
    std::map<std::string, double> medians_;
};

}  // namespace

int main(int argc, char** argv) {
    // Repetitions of all benchmarks run in a shuffled order, so that a slow
    // spell of the machine falls on a codec call and its floor alike.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

    const StateFolder folder;
    Setup& s = TheSetup();
    s.path = folder.file();
    if (auto r = LoadState(s.path, s.fields); r.failed()) {
        std::fprintf(stderr, "%s\n", r.message.c_str());
        return 1;
    }
    // Every check box ticked, so that a save writes every run it can.
    s.fields.chkItemRing = s.fields.chkMoney = 1;
    for (auto* boxes : {&s.fields.chkWep, &s.fields.chkMana}) boxes->fill(1);
    s.fields.chkMagic.fill(1);
    Patches patches;
    if (EncodeState(s.fields, patches).failed()) return 1;
    s.runs = RunsOf(patches);
    std::printf("State file: %zu bytes; a load reads %u bytes in one run; a save writes %zu bytes in %zu runs.\n",
                kStateSize, fm::kMinimumFileSize - fm::kFirstOffset, patches.size(), s.runs.size());

    using Body = void (*)(benchmark::State&);
    const std::vector<std::pair<const char*, Body>> benchmarks{
        {"LoadState", LoadStateBench},
        {"statefile::Read", ReadBench},
        {"LoadFloor", LoadFloor},
        {"LoadFloorUnbuffered", LoadFloorUnbuffered},
        {"EncodeState", EncodeStateBench},
        {"SaveStateNoFlush", [](benchmark::State& st) { SaveStateBench(st, false); }},
        {"SaveFloor", [](benchmark::State& st) { SaveFloor(st, false); }},
        {"SaveStateFlushed", [](benchmark::State& st) { SaveStateBench(st, true); }},
        {"SaveFloorFsync", [](benchmark::State& st) { SaveFloor(st, true); }},
    };
    for (const auto& [name, body] : benchmarks)
        benchmark::RegisterBenchmark(name, body)
            ->Unit(benchmark::kMicrosecond)
            ->UseRealTime()
            ->MinTime(0.1)
            ->Repetitions(15)
            ->ReportAggregatesOnly(true);

    MedianKeeper reporter;  // plain text: the figures go into a document
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n");
    std::printf("%-22s %12s\n", "benchmark", "median (us)");
    for (const auto& [name, body] : benchmarks) reporter.PrintMedian(name);
    std::printf("\n");
    reporter.PrintRatio("LoadState / floor", "LoadState", "LoadFloor", "target 1.5x");
    reporter.PrintRatio("LoadState / unbuffered floor", "LoadState", "LoadFloorUnbuffered", "no target");
    reporter.PrintRatio("SaveState without flush / floor", "SaveStateNoFlush", "SaveFloor", "target 1.5x");
    reporter.PrintRatio("SaveState with flush / floor with fsync", "SaveStateFlushed", "SaveFloorFsync", "target 1.5x");
    return 0;
}
