// Times loading and saving the compressed states the emulators wrote
// (Snes9x's gzip, RetroArch's rzip, Mesen2's .mss with its zlib body)
// against floors that call zlib on the same file with the same system
// calls as the codec, and nothing more:
//   load: open, flock, fstat, stat of the path, a pread of the first 32
//         bytes (the codec reads them to tell the kind of file), one
//         pread of the file, inflate, close;
//   save: open, flock, fstat, the two preads, inflate, stat of the path,
//         deflate (level 6 for gzip and rzip, 1 for Mesen2, as the codec
//         deflates each), realpath; the new file: open of the folder with
//         O_TMPFILE, flock, fchown, fchmod, flistxattr of the old file,
//         one pwrite, fsync, fstat, linkat under a hidden name, close; then
//         fstat of the file, stat of the path and of the resolved path,
//         renameat2 with RENAME_EXCHANGE, stat and unlink of the old file
//         under the hidden name, open, fsync and close of the folder, a
//         read of the folder's names, close.
// Each save changes a level, as a save that changes nothing writes nothing.
// After the table come the median of each and each codec call's ratio to
// its floor.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "MedianKeeper.h"
#include "StateCodec.h"

namespace {

using namespace vantrel;
using Bytes = std::vector<std::uint8_t>;

const std::filesystem::path kFixtures = VANTREL_FIXTURES;

// The three files, copied into a folder of their own that goes away at
// the end of the run.
class StateFolder {
public:
    StateFolder()
        : folder_(std::filesystem::temp_directory_path() / ("vantrel-zbench-" + std::to_string(getpid()))) {
        std::filesystem::create_directories(folder_);
        std::filesystem::copy_file(kFixtures / "snes9x-standalone.000", gzip());
        std::filesystem::copy_file(kFixtures / "retroarch-snes9x.state", rzip());
        std::filesystem::copy_file(kFixtures / "mesen2-2.1.1.mss", mesen2());
    }
    ~StateFolder() {
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    StateFolder(const StateFolder&) = delete;
    StateFolder& operator=(const StateFolder&) = delete;

    std::filesystem::path gzip() const { return folder_ / "rom.000"; }
    std::filesystem::path rzip() const { return folder_ / "rom.state"; }
    std::filesystem::path mesen2() const { return folder_ / "rom.mss"; }

private:
    std::filesystem::path folder_;
};

enum class Kind { Gzip, Rzip, Mesen2 };

struct Setup {
    std::filesystem::path gzip, rzip, mesen2;
    EditorFields fields;       // as loaded
    EditorFields otherFields;  // the same, with another level
};

// The registered benchmark bodies are plain function pointers and can capture nothing, so they
// reach the paths and fields through this one object. main has to fill it before the benchmarks
// run.
Setup& TheSetup() {
    static Setup setup;
    return setup;
}

const std::filesystem::path& PathOf(Kind kind) {
    switch (kind) {
        case Kind::Gzip: return TheSetup().gzip;
        case Kind::Rzip: return TheSetup().rzip;
        case Kind::Mesen2: break;
    }
    return TheSetup().mesen2;
}

// Reads four bytes, lowest first: 00 00 02 00 gives 0x20000, or 131072. Each byte is widened to
// unsigned before its shift, as a top byte of 0x80 or more shifted by 24 would not fit a signed
// int.
std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// ---- The floors' zlib calls -------------------------------------------------

bool Gunzip(const Bytes& file, Bytes& out) {
    // A gzip file ends with the length of its unpacked data, so the output gets its full size up
    // front and one inflate call is enough. The file must hold at least four bytes.
    out.resize(Le32(file.data() + file.size() - 4));
    z_stream s{};
    // Adding 16 to the window bits makes zlib expect the gzip wrapper, not its own.
    if (inflateInit2(&s, 16 + MAX_WBITS) != Z_OK) return false;
    s.next_in = const_cast<Bytef*>(file.data());
    s.avail_in = static_cast<uInt>(file.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    // With Z_FINISH only Z_STREAM_END means the whole stream was unpacked; data longer than the
    // trailer says runs out of room and gives another code. The stream is ended before the result
    // is judged, so both outcomes free its memory.
    const int r = inflate(&s, Z_FINISH);
    inflateEnd(&s);
    return r == Z_STREAM_END;
}

bool Unrzip(const Bytes& file, Bytes& out) {
    // The header gives the unpacked size of a full chunk at byte 8 and that of the whole data at
    // byte 12; the chunks start at byte 20.
    const std::uint32_t chunk = Le32(file.data() + 8);
    out.resize(Le32(file.data() + 12));
    std::size_t made = 0;
    // Each chunk is a four-byte packed length followed by that many bytes: a chunk at 20 with
    // length 1000 puts the next one at 1024.
    for (std::size_t at = 20; at + 4 <= file.size();) {
        const std::uint32_t length = Le32(file.data() + at);
        // Goes in as the room left for this chunk and comes back as the bytes made. With chunks of
        // 131072 and 300000 bytes in all, the room is 131072, 131072, then 37856.
        uLongf size = std::min<std::size_t>(chunk, out.size() - made);
        if (uncompress(out.data() + made, &size, file.data() + at + 4, length) != Z_OK) return false;
        made += size;
        at += 4 + length;
    }
    return made == out.size();
}

// A Mesen2 state: "MSS", the emulator's version, the format (3 has a
// 40-byte hash after it), the console, the screenshot (a 20-byte header
// that ends in the size of its data, and the data), the ROM's name (u32
// length); then the body: a flag, the u32 sizes inflated and deflated,
// and a zlib stream.
struct MssBody {
    std::size_t at = 0;  // the flag
    std::uint32_t inflated = 0, deflated = 0;
    std::size_t stream() const { return at + 9; }
};

bool FindMssBody(const Bytes& file, MssBody& body) {
    std::size_t at = 11;
    if (file.size() < at + 4) return false;
    at += (Le32(file.data() + 7) == 3 ? 40 : 0) + 4;
    if (file.size() < at + 20) return false;
    at += 20 + Le32(file.data() + at + 16);
    if (file.size() < at + 4) return false;
    at += 4 + Le32(file.data() + at);
    if (file.size() < at + 9) return false;
    body = {at, Le32(file.data() + at + 1), Le32(file.data() + at + 5)};
    return body.stream() + body.deflated <= file.size();
}

bool Unmss(const Bytes& file, Bytes& out) {
    MssBody body;
    if (!FindMssBody(file, body)) return false;
    out.resize(body.inflated);
    uLongf size = body.inflated;
    return uncompress(out.data(), &size, file.data() + body.stream(), body.deflated) == Z_OK && size == out.size();
}

// The header as it was, the body deflated at level 1 as the codec
// deflates it, then whatever followed the stream.
bool Mss(const Bytes& data, const Bytes& file, Bytes& out) {
    MssBody body;
    if (!FindMssBody(file, body)) return false;
    out.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(body.stream()));
    uLongf size = compressBound(data.size());
    out.resize(body.stream() + size);
    if (compress2(out.data() + body.stream(), &size, data.data(), data.size(), 1) != Z_OK) return false;
    out.resize(body.stream() + size);
    for (int k = 0; k < 4; ++k) out[body.at + 5 + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(size >> (8 * k));
    out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(body.stream() + body.deflated), file.end());
    return true;
}

bool Gzip(const Bytes& data, Bytes& out) {
    z_stream s{};
    if (deflateInit2(&s, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    // The bound depends on the settings given to deflateInit2, so it is asked for afterwards. With
    // that much room a single Z_FINISH call can complete the stream.
    out.resize(deflateBound(&s, data.size()));
    s.next_in = const_cast<Bytef*>(data.data());
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return r == Z_STREAM_END;
}

// Takes over the first 20 bytes of the old file unchanged, which holds only while `data` has the
// length and `chunk` the size that header states. `chunk` must not be zero, or the loop would not
// advance.
bool Rzip(const Bytes& data, std::uint32_t chunk, const Bytes& header, Bytes& out) {
    out.assign(header.begin(), header.begin() + 20);
    for (std::size_t at = 0; at < data.size(); at += chunk) {
        const std::size_t length = std::min<std::size_t>(chunk, data.size() - at);
        const std::size_t start = out.size();
        uLongf size = compressBound(length);
        // Makes room for the length field and the worst case; once the packed size is known, the
        // second resize cuts off the rest.
        out.resize(start + 4 + size);
        if (compress2(out.data() + start + 4, &size, data.data() + at, length, 6) != Z_OK) return false;
        out.resize(start + 4 + size);
        // The length can only be written after compress2 has set it, lowest byte first: 1000
        // becomes E8 03 00 00.
        for (int k = 0; k < 4; ++k) out[start + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(size >> (8 * k));
    }
    return true;
}

// The data the file holds, and the file made again from it.
bool Unpack(Kind kind, const Bytes& file, Bytes& inside) {
    switch (kind) {
        case Kind::Gzip: return Gunzip(file, inside);
        case Kind::Rzip: return Unrzip(file, inside);
        case Kind::Mesen2: break;
    }
    return Unmss(file, inside);
}

bool Repack(Kind kind, const Bytes& inside, const Bytes& file, Bytes& out) {
    switch (kind) {
        case Kind::Gzip: return Gzip(inside, out);
        case Kind::Rzip: return Rzip(inside, Le32(file.data() + 8), file, out);
        case Kind::Mesen2: break;
    }
    return Mss(inside, file, out);
}

// Opens, locks and reads the file's head, then the whole file; the
// descriptor stays open. A load also stats the path, as the codec's load
// checks that the path still names the file it opened.
bool ReadLocked(const std::filesystem::path& path, int access, int lock, int& fd, struct stat& info, Bytes& file) {
    fd = open(path.c_str(), access | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    if (flock(fd, lock | LOCK_NB) != 0 || fstat(fd, &info) != 0) return false;
    struct stat named {};
    if (access == O_RDONLY && stat(path.c_str(), &named) != 0) return false;
    file.resize(static_cast<std::size_t>(info.st_size));
    std::uint8_t head[32];
    return pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(std::min(sizeof head, file.size())) &&
           pread(fd, file.data(), file.size(), 0) == static_cast<ssize_t>(file.size());
}

// ---- Loading ---------------------------------------------------------------

void LoadStateBench(benchmark::State& state, Kind kind) {
    EditorFields fields = TheSetup().fields;
    for (auto _ : state) {
        if (LoadState(PathOf(kind), fields).failed()) return state.SkipWithError("LoadState failed");
        benchmark::DoNotOptimize(fields);
    }
}

void LoadFloor(benchmark::State& state, Kind kind) {
    Bytes file, inside;
    for (auto _ : state) {
        int fd = -1;
        struct stat info {};
        bool ok = ReadLocked(PathOf(kind), O_RDONLY, LOCK_SH, fd, info, file);
        ok = ok && Unpack(kind, file, inside);
        if (fd >= 0) close(fd);
        if (!ok) return state.SkipWithError("read or inflate failed");
        benchmark::DoNotOptimize(inside.data());
    }
}

// ---- Saving ----------------------------------------------------------------

// A save that changes no byte writes nothing, so the saves take turns
// between the fields as loaded and the same with another level: each one
// changes the data from what the last save left, and the floors write
// the data as they find it.
const EditorFields& NextFields(Kind kind) {
    static std::map<Kind, bool> other;
    bool& now = other[kind];
    now = !now;
    return now ? TheSetup().otherFields : TheSetup().fields;
}

void SaveStateBench(benchmark::State& state, Kind kind) {
    // The floors replace the file between repetitions: the save starts
    // from the file as it is now, as after "Overwrite".
    auto current = IdentifyState(PathOf(kind));
    if (!current.ok()) return state.SkipWithError("IdentifyState failed");
    FileIdentity identity = std::move(current.value());
    for (auto _ : state) {
        auto saved = SaveState(PathOf(kind), NextFields(kind), identity);
        if (!saved.ok()) return state.SkipWithError("SaveState failed");
        identity = std::move(saved.value().identity);
    }
}

// The new file as the codec makes it: without a name in the folder, locked
// while it is written, linked under a hidden name of six random
// characters once whole.
bool NewFile(const std::string& folder, const Bytes& out, const struct stat& info, int fd, std::string& name) {
    const int copy = open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (copy < 0) return false;
    static std::minstd_rand random(static_cast<unsigned>(getpid()));
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    name = folder + "/.vantrel-";
    for (int k = 0; k < 6; ++k) name += kLetters[random() % (sizeof kLetters - 1)];
    const std::string self = "/proc/self/fd/" + std::to_string(copy);
    struct stat written {};
    bool ok = flock(copy, LOCK_EX | LOCK_NB) == 0 && fchown(copy, info.st_uid, info.st_gid) == 0 &&
              fchmod(copy, info.st_mode & 07777) == 0 && flistxattr(fd, nullptr, 0) == 0 &&
              pwrite(copy, out.data(), out.size(), 0) == static_cast<ssize_t>(out.size()) && fsync(copy) == 0 &&
              fstat(copy, &written) == 0 && linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
    return close(copy) == 0 && ok;
}

void SaveFloor(benchmark::State& state, Kind kind) {
    const std::filesystem::path& path = PathOf(kind);
    Bytes file, inside, out;
    for (auto _ : state) {
        int fd = -1;
        struct stat info {}, named {}, now {};
        bool ok = ReadLocked(path, O_RDWR, LOCK_EX, fd, info, file);
        ok = ok && Unpack(kind, file, inside) && stat(path.c_str(), &named) == 0 && Repack(kind, inside, file, out);
        const std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
        ok = ok && real;
        const std::string folder = ok ? std::filesystem::path(real.get()).parent_path().string() : std::string();
        std::string made;
        ok = ok && NewFile(folder, out, info, fd, made) && fstat(fd, &now) == 0 && stat(path.c_str(), &named) == 0 &&
             stat(real.get(), &named) == 0 &&
             renameat2(AT_FDCWD, made.c_str(), AT_FDCWD, real.get(), RENAME_EXCHANGE) == 0 &&
             stat(made.c_str(), &named) == 0 && unlink(made.c_str()) == 0;
        if (ok) {
            // The folder's names flushed, then looked through for new files
            // that earlier saves left behind.
            const int flushed = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            ok = flushed >= 0 && fsync(flushed) == 0;
            if (flushed >= 0) close(flushed);
            // As std::filesystem opens a folder to go through it.
            const int listed = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            DIR* names = listed >= 0 ? fdopendir(listed) : nullptr;
            ok = ok && names;
            if (names) {
                while (const dirent* entry = readdir(names)) benchmark::DoNotOptimize(entry->d_name[0]);
                closedir(names);
            }
        }
        if (fd >= 0) close(fd);
        if (!ok) return state.SkipWithError("the save failed");
    }
}

// ---- Figures ---------------------------------------------------------------

using vantrel::bench::MedianKeeper;

}  // namespace

int main(int argc, char** argv) {
    if (!bench::InitializeInterleaved(argc, argv)) return 1;

    const StateFolder folder;
    Setup& s = TheSetup();
    s.gzip = folder.gzip();
    s.rzip = folder.rzip();
    s.mesen2 = folder.mesen2();
    if (!LoadState(s.rzip, s.fields).ok() || !LoadState(s.gzip, s.fields).ok() || !LoadState(s.mesen2, s.fields).ok()) {
        std::fprintf(stderr, "cannot load the compressed states in %s\n", s.gzip.parent_path().c_str());
        return 1;
    }
    s.otherFields = s.fields;
    s.otherFields.txtLevel[0] = s.fields.txtLevel[0] == "2" ? "3" : "2";
    std::printf("States: gzip %ju bytes, rzip %ju bytes, Mesen2 %ju bytes, as the emulators wrote them; zlib %s.\n",
                static_cast<std::uintmax_t>(std::filesystem::file_size(s.gzip)),
                static_cast<std::uintmax_t>(std::filesystem::file_size(s.rzip)),
                static_cast<std::uintmax_t>(std::filesystem::file_size(s.mesen2)), zlibVersion());

    using Body = void (*)(benchmark::State&);
    struct Entry {
        const char* name;
        Body body;
        const char* what;
    };
    const std::vector<Entry> benchmarks{
        {"LoadGzip", [](benchmark::State& st) { LoadStateBench(st, Kind::Gzip); }, "the codec's load of the gzip state"},
        {"LoadGzipFloor", [](benchmark::State& st) { LoadFloor(st, Kind::Gzip); }, "read + inflate"},
        {"LoadRzip", [](benchmark::State& st) { LoadStateBench(st, Kind::Rzip); }, "the codec's load of the rzip state"},
        {"LoadRzipFloor", [](benchmark::State& st) { LoadFloor(st, Kind::Rzip); }, "read + inflate of each chunk"},
        {"SaveGzip", [](benchmark::State& st) { SaveStateBench(st, Kind::Gzip); }, "the codec's save, as the editor runs it"},
        {"SaveGzipFloor", [](benchmark::State& st) { SaveFloor(st, Kind::Gzip); },
         "read + inflate + deflate + write + fsync + rename"},
        {"SaveRzip", [](benchmark::State& st) { SaveStateBench(st, Kind::Rzip); }, "the codec's save, as the editor runs it"},
        {"SaveRzipFloor", [](benchmark::State& st) { SaveFloor(st, Kind::Rzip); },
         "the same, chunk by chunk"},
        {"LoadMesen2", [](benchmark::State& st) { LoadStateBench(st, Kind::Mesen2); },
         "the codec's load of the Mesen2 state"},
        {"LoadMesen2Floor", [](benchmark::State& st) { LoadFloor(st, Kind::Mesen2); }, "read + inflate of the body"},
        {"SaveMesen2", [](benchmark::State& st) { SaveStateBench(st, Kind::Mesen2); },
         "the codec's save, as the editor runs it"},
        {"SaveMesen2Floor", [](benchmark::State& st) { SaveFloor(st, Kind::Mesen2); },
         "read + inflate + deflate at level 1 + write + fsync + rename"},
    };
    for (const Entry& b : benchmarks)
        benchmark::RegisterBenchmark(b.name, b.body)
            ->Unit(benchmark::kMicrosecond)
            ->ReportAggregatesOnly(true)
            ->UseRealTime()
            ->MinTime(0.2)
            ->Repetitions(15);

    MedianKeeper reporter;  // plain text: the figures go into a document
    reporter.RunAndPrintMedians(benchmarks);
    reporter.PrintRatio("LoadState gzip / read + inflate floor", "LoadGzip", "LoadGzipFloor", "target 1.2x");
    reporter.PrintRatio("LoadState rzip / read + inflate floor", "LoadRzip", "LoadRzipFloor", "target 1.2x");
    reporter.PrintRatio("SaveState gzip / inflate + deflate + write + fsync + rename floor", "SaveGzip", "SaveGzipFloor",
                        "target 1.2x");
    reporter.PrintRatio("SaveState rzip / inflate + deflate + write + fsync + rename floor", "SaveRzip", "SaveRzipFloor",
                        "target 1.2x");
    reporter.PrintRatio("LoadState Mesen2 / read + inflate floor", "LoadMesen2", "LoadMesen2Floor", "target 1.2x");
    reporter.PrintRatio("SaveState Mesen2 / inflate + deflate + write + fsync + rename floor", "SaveMesen2",
                        "SaveMesen2Floor", "target 1.2x");
    return 0;
}
