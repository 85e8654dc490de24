// Times loading and saving a state file against floors that make the very
// same system calls as the codec, and nothing else. Before the timing, each
// codec call is run once with the system layer's table of calls routed
// through a recorder, which notes every call it makes with its arguments
// (open's access, the lock asked for, each pread's and pwrite's offset and
// length, the bytes written). A floor makes those calls again, in that
// order, straight to the system: for a load, open, flock, fstat, the reads
// that find the work RAM, the read of the field block, close; for a save,
// those and the checks (stat of the path, the read of the old bytes, one
// pwrite per run, fsync, fstat, the read of the block, stat, close). What
// is left in a ratio is the codec's own work.
//
// The states are the fixtures, states written by the real emulators from
// one work-RAM image, copied into a folder of the run's own. Loads are
// timed for ZSNES, Snes9x, bsnes (v094) and bsnes v115 files, saves for
// the ZSNES file, each save a level apart from the last, as a save that
// changes nothing writes nothing. The
// save is timed with the flush to disk and, through FlushSwitch.cpp,
// without it: without, back to back; with, one save at a time, each a tick
// of the file clock after the last. After the table come the median of
// each and each codec call's ratio to its floor: for the loads and the
// unflushed save, timed again with the two taking turns batch by batch;
// for the flushed save, the ratio of the table's medians of single saves.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "MedianKeeper.h"
#include "FileAccess.h"
#include "FlushSwitch.h"
#include "StateCodec.h"

namespace {

using namespace vantrel;

// ---- The codec's system calls, noted and made again ---------------------

enum class Call { Open, Lock, Status, Read, PathStatus, Write, Flush, Close };

struct Step {
    Call call;
    int flags = 0;  // open's flags, flock's operation
    std::uint64_t offset = 0;
    std::size_t length = 0;
    std::vector<std::uint8_t> bytes;  // what a write writes
};
using Trace = std::vector<Step>;

Step Noted(Call call, int flags = 0, std::uint64_t offset = 0, std::size_t length = 0,
           std::span<const std::uint8_t> bytes = {}) {
    return {call, flags, offset, length, {bytes.begin(), bytes.end()}};
}

// The steps the recorder adds to, and whether a call it cannot make again
// (a pause while waiting for a lock, a change of the file's time) came.
Trace* recording = nullptr;
bool unexpected = false;

const sys::Calls& Real() { return sys::SystemCalls(); }

// The recorder's table: each call noted, then made by the system's own; the
// calls of a whole-file save stay the system's, unrecorded.
const sys::Calls kRecorder = [] {
    sys::Calls calls = sys::SystemCalls();
    calls.open = [](const std::filesystem::path& path, sys::Access access, sys::NativeHandle& handle) {
        // As the system layer opens: never waiting, never a controlling terminal.
        const int mode = access == sys::Access::Read ? O_RDONLY : O_RDWR;
        recording->push_back(Noted(Call::Open, mode | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        return Real().open(path, access, handle);
    };
    calls.status = [](sys::NativeHandle handle, sys::FileStatus& status) {
        recording->push_back(Noted(Call::Status));
        return Real().status(handle, status);
    };
    calls.readAt = [](sys::NativeHandle handle, std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& done) {
        recording->push_back(Noted(Call::Read, 0, offset, out.size()));
        return Real().readAt(handle, offset, out, done);
    };
    calls.writeAt = [](sys::NativeHandle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes, std::size_t& done) {
        recording->push_back(Noted(Call::Write, 0, offset, bytes.size(), bytes));
        return Real().writeAt(handle, offset, bytes, done);
    };
    calls.flush = [](sys::NativeHandle handle) {
        recording->push_back(Noted(Call::Flush));
        return Real().flush(handle);
    };
    calls.setModified = [](sys::NativeHandle handle, std::int64_t modifiedNs) {
        unexpected = true;
        return Real().setModified(handle, modifiedNs);
    };
    calls.tryLock = [](sys::NativeHandle handle, sys::LockKind kind, bool& held) {
        recording->push_back(Noted(Call::Lock, (kind == sys::LockKind::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB));
        return Real().tryLock(handle, kind, held);
    };
    calls.close = [](sys::NativeHandle handle) {
        recording->push_back(Noted(Call::Close));
        return Real().close(handle);
    };
    calls.pathStatus = [](const std::filesystem::path& path, sys::FileStatus& status) {
        recording->push_back(Noted(Call::PathStatus));
        return Real().pathStatus(path, status);
    };
    // the lock's deadline: a clock read, no system call
    calls.now = [] { return Real().now(); };
    calls.pause = [](std::chrono::milliseconds wait) {
        unexpected = true;
        Real().pause(wait);
    };
    return calls;
}();

// The system calls `action` makes through the codec's system layer.
template <class Action>
Trace Record(Action action) {
    Trace trace;
    recording = &trace;
    unexpected = false;
    {
        const sys::ScopedCalls recorder(kRecorder);
        action();
    }
    recording = nullptr;
    if (unexpected) trace.clear();
    return trace;
}

// Makes the calls of `trace` again, straight to the system, with the same
// arguments; the flush only with `flush`, as the codec's goes through the
// switch. Reads go into `buffer`, as long as the longest of them.
bool Replay(const Trace& trace, const char* path, bool flush, std::vector<std::uint8_t>& buffer) {
    int fd = -1;
    struct stat info {};
    bool ok = true;
    for (const Step& step : trace) {
        switch (step.call) {
            case Call::Open:
                fd = open(path, step.flags);
                ok = fd >= 0;
                break;
            case Call::Lock: ok = flock(fd, step.flags) == 0; break;
            case Call::Status: ok = fstat(fd, &info) == 0; break;
            case Call::Read:
                ok = pread(fd, buffer.data(), step.length, static_cast<off_t>(step.offset)) ==
                     static_cast<ssize_t>(step.length);
                break;
            case Call::PathStatus: ok = stat(path, &info) == 0; break;
            case Call::Write:
                ok = pwrite(fd, step.bytes.data(), step.length, static_cast<off_t>(step.offset)) ==
                     static_cast<ssize_t>(step.length);
                break;
            case Call::Flush: ok = !flush || fsync(fd) == 0; break;
            case Call::Close:
                ok = close(fd) == 0;
                fd = -1;
                break;
        }
        if (!ok) break;
    }
    if (fd >= 0) close(fd);
    benchmark::DoNotOptimize(buffer.data());
    return ok;
}

std::size_t LongestRead(const Trace& trace) {
    std::size_t longest = 0;
    for (const Step& step : trace)
        if (step.call == Call::Read) longest = std::max(longest, step.length);
    return longest;
}

// "open, flock, fstat, pread 32, pread 11 x12, ...": the calls in order, a
// run of equal ones counted.
std::string Describe(const Trace& trace) {
    auto name = [](const Step& step) -> std::string {
        switch (step.call) {
            case Call::Open: return "open";
            case Call::Lock: return "flock";
            case Call::Status: return "fstat";
            case Call::Read: return "pread " + std::to_string(step.length);
            case Call::PathStatus: return "stat";
            case Call::Write: return "pwrite";
            case Call::Flush: return "fsync";
            case Call::Close: return "close";
        }
        return "?";
    };
    std::string out;
    for (std::size_t k = 0; k < trace.size();) {
        const std::string n = name(trace[k]);
        std::size_t same = k + 1;
        while (same < trace.size() && name(trace[same]) == n) ++same;
        out += (out.empty() ? "" : ", ") + n + (same - k > 1 ? " x" + std::to_string(same - k) : "");
        k = same;
    }
    return out + " (" + std::to_string(trace.size()) + " calls)";
}

// ---- The states ------------------------------------------------------

// A folder of the run's own, gone at the end.
class StateFolder {
public:
    StateFolder() : folder_(std::filesystem::temp_directory_path() / ("vantrel-bench-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(folder_);
    }
    ~StateFolder() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    StateFolder(const StateFolder&) = delete;
    StateFolder& operator=(const StateFolder&) = delete;

    std::filesystem::path Copy(const char* fixture) const {
        const auto to = folder_ / fixture;
        std::filesystem::copy_file(std::filesystem::path(VANTREL_FIXTURES) / fixture, to);
        return to;
    }

private:
    std::filesystem::path folder_;
};

struct State {
    State(const char* label, const char* fixture) : label(label), fixture(fixture) {}
    const char* label;  // as the ratio lines name the format
    const char* fixture;
    std::filesystem::path path;
    EditorFields fields;  // as loaded
    Trace load;
    std::vector<std::uint8_t> buffer;
};

struct Setup {
    State zsnes{"ZSNES", "zsnes-layout-built.zst"};
    State snes9x{"Snes9x", "snes9x-1.63-v14.state"};
    State bsnes{"bsnes", "bsnes-mercury-balanced.state"};
    State bsnes115{"bsnes 115", "bsnes115-libretro.state"};
    EditorFields saved;       // the ZSNES state's fields with every check box ticked
    EditorFields savedOther;  // the same with another level
    bool other = false;       // whether the file holds the other level now
    Trace save;
    std::vector<std::uint8_t> buffer;
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

// ---- Loading -----------------------------------------------------------

void LoadStateBench(benchmark::State& state, State& s) {
    EditorFields fields = s.fields;
    for (auto _ : state) {
        if (LoadState(s.path, fields).failed()) return state.SkipWithError("LoadState failed");
        benchmark::DoNotOptimize(fields);
    }
}

void LoadFloor(benchmark::State& state, State& s) {
    for (auto _ : state)
        if (!Replay(s.load, s.path.c_str(), true, s.buffer)) return state.SkipWithError("a call of the floor failed");
}

// ---- Saving --------------------------------------------------------------

// A save that changes no byte writes nothing, so the codec's saves take
// turns between two sets of fields a level apart: each one changes the
// file from what the last save left. The floor writes the bytes of the
// first set, as the save it makes again did.
const EditorFields& NextSave(Setup& s) {
    s.other = !s.other;
    return s.other ? s.savedOther : s.saved;
}

bool ReplaySave(Setup& s, bool flush) {
    s.other = false;
    return Replay(s.save, s.zsnes.path.c_str(), flush, s.buffer);
}

void EncodeStateBench(benchmark::State& state) {
    const Setup& s = TheSetup();
    for (auto _ : state) {
        auto patches = EncodeState(s.saved);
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
    Setup& s = TheSetup();
    // The floors write the file between repetitions and change its time:
    // the save starts from the file as it is now, as after "Overwrite".
    auto current = IdentifyState(s.zsnes.path);
    if (!current.ok()) return state.SkipWithError("IdentifyState failed");
    FileIdentity identity = std::move(current.value());
    bench::flushToDisk = flush;
    const long flushesBefore = bench::flushCalls;
    TimeSaves(state, flush, [&] {
        auto saved = SaveState(s.zsnes.path, NextSave(s), identity);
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
    Setup& s = TheSetup();
    TimeSaves(state, flush, [&] {
        const bool ok = ReplaySave(s, flush);
        if (!ok) state.SkipWithError("a call of the floor failed");
        return ok;
    });
}

// ---- In turns --------------------------------------------------------

// The ratio of a codec call to its floor, the two taking turns: a batch of
// one, then a batch of the other (which goes first changes each round),
// each batch timed whole; the median over the rounds of each round's ratio.
// A slow spell of this shared machine then falls on both sides of a round
// alike, where the table's medians come from repetitions a tenth of a
// second apart. `prepare` runs before each codec batch, untimed. Nothing
// when a call fails.
template <class Prepare, class Codec, class Floor>
std::optional<double> RatioInTurns(Prepare prepare, Codec codec, Floor floor, int batch) {
    constexpr int kRounds = 301;
    std::vector<double> ratios;
    ratios.reserve(kRounds);
    auto timed = [batch](auto& call) -> std::optional<double> {
        const auto start = std::chrono::steady_clock::now();
        for (int k = 0; k < batch; ++k)
            if (!call()) return std::nullopt;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (int round = 0; round < kRounds; ++round) {
        std::optional<double> codecTime, floorTime;
        for (int side = 0; side < 2; ++side) {
            if ((side == 0) == (round % 2 == 0)) {
                if (!prepare()) return std::nullopt;
                codecTime = timed(codec);
            } else {
                floorTime = timed(floor);
            }
        }
        if (!codecTime || !floorTime || *floorTime <= 0) return std::nullopt;
        ratios.push_back(*codecTime / *floorTime);
    }
    std::nth_element(ratios.begin(), ratios.begin() + kRounds / 2, ratios.end());
    return ratios[kRounds / 2];
}

void PrintRatioInTurns(const char* label, std::optional<double> ratio, const char* target) {
    if (ratio)
        std::printf("%s: %.2fx (%s)\n", label, *ratio, target);
    else
        std::printf("%s: not measured (%s)\n", label, target);
}

// The loads and the unflushed save against their floors, in turns.
void PrintRatiosInTurns(Setup& s) {
    std::vector<std::uint8_t> buffer;
    auto load = [&](State& state, const char* label, const char* target) {
        EditorFields fields = state.fields;
        PrintRatioInTurns(
            label,
            RatioInTurns([] { return true; }, [&] { return LoadState(state.path, fields).ok(); },
                         [&] { return Replay(state.load, state.path.c_str(), true, state.buffer); }, 100),
            target);
    };
    load(s.zsnes, "LoadState / pread floor", "target 1.2x");
    load(s.snes9x, "LoadState Snes9x / pread floor", "target 1.2x");
    load(s.bsnes, "LoadState bsnes / pread floor", "target 1.2x");
    load(s.bsnes115, "LoadState bsnes 115 / pread floor", "target 1.5x");

    // The floor's writes change the file's time: each codec batch starts
    // from the file as it is then, as after "Overwrite".
    bench::flushToDisk = false;
    FileIdentity identity;
    auto identify = [&] {
        auto current = IdentifyState(s.zsnes.path);
        if (!current.ok()) return false;
        identity = std::move(current.value());
        return true;
    };
    auto save = [&] {
        auto saved = SaveState(s.zsnes.path, NextSave(s), identity);
        if (!saved.ok()) return false;
        identity = std::move(saved.value().identity);
        return true;
    };
    PrintRatioInTurns("SaveState / pwrite floor",
                      RatioInTurns(identify, save, [&] { return ReplaySave(s, false); }, 20),
                      "target 1.2x");
    bench::flushToDisk = true;
}

// ---- Figures ---------------------------------------------------------

using vantrel::bench::MedianKeeper;

// Loads the state once, noting the calls; false when it cannot.
bool Prepare(const StateFolder& folder, State& s) {
    s.path = folder.Copy(s.fixture);
    bool loaded = false;
    s.load = Record([&] { loaded = LoadState(s.path, s.fields).ok(); });
    if (!loaded || s.load.empty()) {
        std::fprintf(stderr, "cannot load %s\n", s.path.c_str());
        return false;
    }
    s.buffer.resize(LongestRead(s.load));
    std::printf("%-9s load: %s\n", s.label, Describe(s.load).c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (!bench::InitializeInterleaved(argc, argv)) return 1;

    const StateFolder folder;
    Setup& s = TheSetup();
    std::printf("The system calls of each codec call, which its floor makes again:\n");
    for (State* state : {&s.zsnes, &s.snes9x, &s.bsnes, &s.bsnes115})
        if (!Prepare(folder, *state)) return 1;

    // Every check box ticked, so that a save writes every run it can.
    s.saved = s.zsnes.fields;
    s.saved.chkItemRing = s.saved.chkMoney = true;
    for (auto* boxes : {&s.saved.chkWep, &s.saved.chkMana}) boxes->fill(true);
    s.saved.chkMagic.fill(true);
    s.savedOther = s.saved;
    s.savedOther.txtLevel[0] = s.saved.txtLevel[0] == "2" ? "3" : "2";
    auto encoded = EncodeState(s.saved);
    auto identity = IdentifyState(s.zsnes.path);
    if (!encoded.ok() || !identity.ok()) return 1;
    bool saved = false;
    s.save = Record([&] { saved = SaveState(s.zsnes.path, s.saved, identity.value()).ok(); });
    if (!saved || s.save.empty()) {
        std::fprintf(stderr, "cannot save %s\n", s.zsnes.path.c_str());
        return 1;
    }
    s.buffer.resize(LongestRead(s.save));
    std::printf("ZSNES     save: %s\n", Describe(s.save).c_str());
    std::printf("A ZSNES save writes %zu bytes in %zu runs.\n\n", encoded.value().size(),
                GroupRuns(encoded.value()).size());

    using Body = void (*)(benchmark::State&);
    struct Entry {
        const char* name;
        Body body;
        const char* what;
        bool flushed = false;
    };
    const std::vector<Entry> benchmarks{
        {"LoadState", [](benchmark::State& st) { LoadStateBench(st, TheSetup().zsnes); }, "the codec's load, ZSNES"},
        {"LoadFloor", [](benchmark::State& st) { LoadFloor(st, TheSetup().zsnes); }, "its calls, made again"},
        {"LoadStateSnes9x", [](benchmark::State& st) { LoadStateBench(st, TheSetup().snes9x); },
         "the codec's load, Snes9x"},
        {"LoadFloorSnes9x", [](benchmark::State& st) { LoadFloor(st, TheSetup().snes9x); }, "its calls, made again"},
        {"LoadStateBsnes", [](benchmark::State& st) { LoadStateBench(st, TheSetup().bsnes); },
         "the codec's load, bsnes"},
        {"LoadFloorBsnes", [](benchmark::State& st) { LoadFloor(st, TheSetup().bsnes); }, "its calls, made again"},
        {"LoadStateBsnes115", [](benchmark::State& st) { LoadStateBench(st, TheSetup().bsnes115); },
         "the codec's load, bsnes v115"},
        {"LoadFloorBsnes115", [](benchmark::State& st) { LoadFloor(st, TheSetup().bsnes115); }, "its calls, made again"},
        {"EncodeState", EncodeStateBench, "the fields turned into the bytes a save writes"},
        {"SaveState", [](benchmark::State& st) { SaveStateBench(st, false); },
         "the codec's save, ZSNES, flush switched off"},
        {"SaveFloor", [](benchmark::State& st) { SaveFloor(st, false); }, "its calls but fsync, made again"},
        {"SaveStateFsync", [](benchmark::State& st) { SaveStateBench(st, true); },
         "the codec's save as the editor runs it", true},
        {"SaveFloorFsync", [](benchmark::State& st) { SaveFloor(st, true); }, "its calls, made again", true},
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
    reporter.RunAndPrintMedians(benchmarks);
    PrintRatiosInTurns(s);
    reporter.PrintRatio("SaveState with fsync / pwrite + fsync floor", "SaveStateFsync", "SaveFloorFsync",
                        "target 1.2x");
    return 0;
}
