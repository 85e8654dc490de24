// Times loading and saving a state file against floors that make exactly
// the file calls the codec needs, and nothing more:
//   load: open, fstat, one pread of the block the codec reads, close;
//   save: open, one pwrite per run of consecutive offsets a save writes
//         (the codec's own runs), close; with fsync before the close for
//         the flushed pair.
// The save is timed with the flush to disk and, through FlushSwitch.cpp,
// without it: without, back to back; with, one save at a time, each a tick
// of the file clock after the last. After the table come the median of
// each and each codec call's ratio to its floor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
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
#include "StateCodec.h"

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

struct Setup {
    std::filesystem::path path;
    EditorFields fields;  // as loaded, with every check box ticked
    Runs runs;
    std::vector<std::uint8_t> block;  // the block a load reads, as a save leaves it
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

// The block a load reads.
constexpr std::uint32_t kLoadOffset = fm::kFirstOffset;
constexpr std::uint32_t kLoadLength = fm::kMinimumFileSize - fm::kFirstOffset;

// ---- Loading -----------------------------------------------------------

void LoadStateBench(benchmark::State& state) {
    const Setup& s = TheSetup();
    EditorFields fields = s.fields;
    for (auto _ : state) {
        if (LoadState(s.path, fields).failed()) return state.SkipWithError("LoadState failed");
        benchmark::DoNotOptimize(fields);
    }
}

void LoadFloor(benchmark::State& state) {
    const Setup& s = TheSetup();
    std::vector<std::uint8_t> block(kLoadLength);
    for (auto _ : state) {
        const int fd = open(s.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) return state.SkipWithError("open failed");
        struct stat info {};
        const bool ok = fstat(fd, &info) == 0 && info.st_size >= fm::kMinimumFileSize &&
                        pread(fd, block.data(), block.size(), kLoadOffset) == static_cast<ssize_t>(block.size());
        close(fd);
        if (!ok) return state.SkipWithError("read failed");
        benchmark::DoNotOptimize(block.data());
    }
}

// ---- Saving --------------------------------------------------------------

void EncodeStateBench(benchmark::State& state) {
    const Setup& s = TheSetup();
    for (auto _ : state) {
        auto patches = EncodeState(s.fields);
        if (!patches.ok()) return state.SkipWithError("EncodeState failed");
        benchmark::DoNotOptimize(patches.value().data());
    }
}

// File times come from a clock that ticks every few milliseconds (4 ms
// here). Back-to-back writes within one tick leave the time as it is, and
// an fsync then has only data to write; a save that looked at the time
// (as the codec's identity check does) gets a new one, and its fsync
// commits that change as well. A user's saves lie ticks apart, so each
// flushed save, the codec's and the floor's alike, starts on a new tick,
// and only the save itself is timed.
void WaitForFileClockTick() {
    timespec start{}, now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &start);
    do {
        const timespec pause{0, 200'000};
        nanosleep(&pause, nullptr);
        clock_gettime(CLOCK_REALTIME_COARSE, &now);
    } while (now.tv_sec == start.tv_sec && now.tv_nsec == start.tv_nsec);
}

// Runs `save` once per iteration; the flushed saves each on a new tick of
// the file clock, timed one by one (the benchmark uses manual time).
template <class Save>
void TimeSaves(benchmark::State& state, bool flush, Save save) {
    for (auto _ : state) {
        if (!flush) {
            if (!save()) return;
            continue;
        }
        WaitForFileClockTick();
        const auto start = std::chrono::steady_clock::now();
        const bool ok = save();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (!ok) return;
    }
}

void SaveStateBench(benchmark::State& state, bool flush) {
    const Setup& s = TheSetup();
    // The floors write the file between repetitions and change its time:
    // the save starts from the file as it is now, as after "Overwrite".
    auto current = IdentifyState(s.path);
    if (!current.ok()) return state.SkipWithError("IdentifyState failed");
    FileIdentity identity = std::move(current.value());
    bench::flushToDisk = flush;
    const long flushesBefore = bench::flushCalls;
    TimeSaves(state, flush, [&] {
        auto saved = SaveState(s.path, s.fields, identity);
        if (!saved.ok()) {
            state.SkipWithError("SaveState failed");
            return false;
        }
        identity = std::move(saved.value().identity);
        return true;
    });
    bench::flushToDisk = true;
    // The switch must see the codec's flush, or the unflushed figure would
    // still hold one.
    if (bench::flushCalls == flushesBefore) state.SkipWithError("the save made no fsync call that the switch sees");
}

void SaveFloor(benchmark::State& state, bool flush) {
    const Setup& s = TheSetup();
    TimeSaves(state, flush, [&] {
        const int fd = open(s.path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            state.SkipWithError("open failed");
            return false;
        }
        bool ok = true;
        for (const Run& run : s.runs)
            ok = ok && pwrite(fd, s.block.data() + (run.offset - kLoadOffset), run.length, run.offset) ==
                           static_cast<ssize_t>(run.length);
        if (flush) ok = ok && fsync(fd) == 0;
        ok = close(fd) == 0 && ok;
        if (!ok) state.SkipWithError("write failed");
        return ok;
    });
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
    auto loaded = LoadState(s.path, s.fields);
    if (!loaded.ok()) {
        std::fprintf(stderr, "cannot load %s\n", s.path.c_str());
        return 1;
    }
    // Every check box ticked, so that a save writes every run it can.
    s.fields.chkItemRing = s.fields.chkMoney = true;
    for (auto* boxes : {&s.fields.chkWep, &s.fields.chkMana}) boxes->fill(true);
    s.fields.chkMagic.fill(true);
    auto encoded = EncodeState(s.fields);
    if (!encoded.ok()) return 1;
    const Patches& patches = encoded.value();
    s.runs = GroupRuns(patches);
    s.block = loaded.value().span;
    ApplyPatches(patches, kLoadOffset, s.block);
    std::printf("State file: %zu bytes; a load reads %u bytes in one run; a save writes %zu bytes in %zu runs.\n",
                kStateSize, kLoadLength, patches.size(), s.runs.size());

    using Body = void (*)(benchmark::State&);
    struct Entry {
        const char* name;
        Body body;
        const char* what;
        bool flushed = false;
    };
    const std::vector<Entry> benchmarks{
        {"LoadState", LoadStateBench, "the codec's load"},
        {"LoadFloor", LoadFloor, "open, fstat, pread of the block, close"},
        {"EncodeState", EncodeStateBench, "the fields turned into the bytes a save writes"},
        {"SaveState", [](benchmark::State& st) { SaveStateBench(st, false); }, "the codec's save, flush switched off"},
        {"SaveFloor", [](benchmark::State& st) { SaveFloor(st, false); }, "open, pwrite per run, close"},
        {"SaveStateFsync", [](benchmark::State& st) { SaveStateBench(st, true); }, "the codec's save as the editor runs it", true},
        {"SaveFloorFsync", [](benchmark::State& st) { SaveFloor(st, true); }, "open, pwrite per run, fsync, close", true},
    };
    for (const Entry& b : benchmarks) {
        auto* registered = benchmark::RegisterBenchmark(b.name, b.body);
        registered->Unit(benchmark::kMicrosecond)->ReportAggregatesOnly(true);
        // A flushed save is timed alone, a clock tick after the last, and
        // the median is taken over single saves: one slow flush then moves
        // the figure by one place, not by a tenth of its time.
        if (b.flushed)
            registered->UseManualTime()->Iterations(1)->Repetitions(300);
        else
            registered->UseRealTime()->MinTime(0.1)->Repetitions(30);
    }

    MedianKeeper reporter;  // plain text: the figures go into a document
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    std::printf("\n%-18s %12s  %s\n", "benchmark", "median (us)", "what it times");
    for (const Entry& b : benchmarks) reporter.PrintMedian(b.name, b.what);
    std::printf("\n");
    reporter.PrintRatio("LoadState / pread floor", "LoadState", "LoadFloor", "target 1.5x");
    reporter.PrintRatio("SaveState / pwrite floor", "SaveState", "SaveFloor", "target 1.5x");
    reporter.PrintRatio("SaveState with fsync / pwrite + fsync floor", "SaveStateFsync", "SaveFloorFsync",
                        "target 1.2x");
    return 0;
}
