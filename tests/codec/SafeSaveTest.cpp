// A save against what happens around the file: failing writes, flushes
// and closes (through the system layer's table of calls), a file-size
// limit, other programs that change, shrink, lock or replace the file,
// pipes, and two saves at once.
#include <gtest/gtest.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <csignal>
#include <functional>
#include <optional>

#include "CallsInPlace.h"
#include "FileSystemCan.h"
#include "FileAccess.h"
#include "StateCodec.h"
#include "StateFile.h"
#include "StateFixture.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

// ---- Faults put into the system layer ------------------------------------

struct Faults {
    int writes = 0;                 // write calls so far
    int failWriteFrom = 0;          // the first write call that fails (1-based; 0 none)
    int failWriteUntil = 0;         // the last one that fails, 0 for the first only
    std::errc writeError = std::errc::io_error;
    bool halfFirst = false;         // a failing call writes half its bytes first and then fails next time
    int flushes = 0;
    int failFlushes = 0;            // how many flushes fail from the first on
    int failCloses = 0;
    std::function<void(int)> onWrite;  // called before write call k
};
Faults faults;

std::error_code FaultyWrite(sys::NativeHandle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                            std::size_t& done) {
    const int k = ++faults.writes;
    if (faults.onWrite) faults.onWrite(k);
    const int last = faults.failWriteUntil != 0 ? faults.failWriteUntil : faults.failWriteFrom;
    if (faults.failWriteFrom != 0 && k >= faults.failWriteFrom && k <= last) {
        if (faults.halfFirst && bytes.size() > 1) {
            faults.halfFirst = false;
            faults.failWriteFrom = k + 1;  // the call for the rest is the one that fails
            return sys::SystemCalls().writeAt(handle, offset, bytes.first(bytes.size() / 2), done);
        }
        return std::make_error_code(faults.writeError);
    }
    return sys::SystemCalls().writeAt(handle, offset, bytes, done);
}

std::error_code FaultyFlush(sys::NativeHandle handle) {
    if (++faults.flushes <= faults.failFlushes) return std::make_error_code(std::errc::io_error);
    return sys::SystemCalls().flush(handle);
}

std::error_code FaultyClose(sys::NativeHandle handle) {
    const auto ec = sys::SystemCalls().close(handle);  // the descriptor is gone either way
    if (faults.failCloses > 0) {
        --faults.failCloses;
        return std::make_error_code(std::errc::io_error);
    }
    return ec;
}

// The layer with the faults above in place, and locks that are not waited for.
class FaultyLayer {
public:
    explicit FaultyLayer(Faults f) { faults = std::move(f); }
    ~FaultyLayer() { faults = {}; }

private:
    CallsInPlace calls_{[](sys::Calls& calls) {
        calls.writeAt = FaultyWrite;
        calls.flush = FaultyFlush;
        calls.close = FaultyClose;
    }};
};

// ---- A state to save --------------------------------------------------------

// Fields that change every run a save writes, the magic runs included.
EditorFields Edited(EditorFields f, int seed = 0) {
    f.txtStr = {std::to_string(10 + seed), std::to_string(20 + seed), std::to_string(30 + seed)};
    f.txtHPL = {std::to_string(500 + seed), "600", "700"};
    f.txtMag[2] = std::to_string(900 + seed);
    f.cboHelmet[seed % 11] = 5;
    f.chkItemRing = f.chkMoney = true;
    f.chkWep.fill(true);
    f.chkMana.fill(true);
    f.chkMagic = {true, true};
    return f;
}

struct Loaded {
    std::filesystem::path file;
    Bytes original;
    EditorFields fields;
    FileIdentity identity;
};

Loaded LoadInto(const TempDir& dir, const Bytes& bytes = PatternState()) {
    Loaded l{dir.Write("state.zst", bytes), bytes, {}, {}};
    auto r = LoadState(l.file, l.fields);
    EXPECT_TRUE(r.ok());
    if (r.ok()) l.identity = r.value();
    l.fields = Edited(l.fields);
    return l;
}

std::size_t RunCount(const EditorFields& fields) {
    auto patches = EncodeState(fields);
    return patches.ok() ? GroupRuns(patches.value()).size() : 0;
}

// ---- Writes, flushes and closes that fail ---------------------------------

TEST(SafeSave, WritesEachRunWithOneCallAndFlushesOnce) {
    TempDir dir;
    Loaded l = LoadInto(dir);
    const FaultyLayer layer({});
    ASSERT_TRUE(SaveState(l.file, l.fields, l.identity).ok());
    EXPECT_EQ(static_cast<std::size_t>(faults.writes), RunCount(l.fields));
    EXPECT_EQ(faults.flushes, 1);
}

TEST(SafeSave, AnyOneWriteFailingPutsTheOldBytesBack) {
    TempDir probe;
    const std::size_t runs = RunCount(LoadInto(probe).fields);
    ASSERT_GT(runs, 1u);
    struct Case {
        const char* what;
        std::errc error;
        bool halfFirst;
    };
    for (const Case& c : {Case{"EIO", std::errc::io_error, false}, Case{"ENOSPC after half the run", std::errc::no_space_on_device, true},
                          Case{"EFBIG", std::errc::file_too_large, false}}) {
        for (std::size_t k = 1; k <= runs; ++k) {
            SCOPED_TRACE(std::string(c.what) + ", write " + std::to_string(k));
            TempDir dir;
            Loaded l = LoadInto(dir);
            Faults f;
            f.failWriteFrom = static_cast<int>(k);
            f.writeError = c.error;
            f.halfFirst = c.halfFirst;
            const FaultyLayer layer(f);
            const auto r = SaveState(l.file, l.fields, l.identity);
            ASSERT_TRUE(r.failed());
            EXPECT_EQ(r.error().kind, ErrorKind::WriteFailed);
            EXPECT_EQ(r.error().system, c.error);
            EXPECT_EQ(r.error().path, l.file);
            EXPECT_TRUE(SameBytes(l.original, ReadAll(l.file)));
            // As it was, time included: a second try needs no fresh identity.
            faults = {};
            EXPECT_TRUE(SaveState(l.file, l.fields, l.identity).ok());
        }
    }
}

// The writer on its own, with patches that reach past the field block it
// checks (the codec's own never do): they land, and a failure puts their
// old bytes back too. Patches name work-RAM addresses, which a ZSNES state
// keeps from file offset 0xC13 on.
TEST(SafeSave, PatchesAroundTheBlockThatWasReadAreWrittenAndRolledBack) {
    constexpr std::uint32_t kWorkRam = 0xC13, kBlock = 0xCC24, kBlockEnd = 0xE5CF;
    struct Case {
        const char* what;
        Patches patches;  // at work-RAM addresses
        int failWrite;    // 0: none
    };
    const Case cases[] = {
        {"nothing to write", {}, 0},
        {"before, inside and after the block", {{10, 1}, {11, 2}, {kBlock + 50, 3}, {kBlockEnd + 400, 4}}, 0},
        {"the last of them failing", {{10, 1}, {kBlock + 50, 3}, {kBlockEnd + 400, 4}}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const Bytes original = PatternState(kStateSize + 1000);
        const auto file = dir.Write("state.zst", original);
        auto read = statefile::ReadState(file);
        ASSERT_TRUE(read.ok());
        Faults f;
        f.failWriteFrom = c.failWrite;
        const FaultyLayer layer(f);
        const auto r = statefile::WriteState(file, c.patches, &read.value());
        Bytes expected = original;
        if (c.failWrite == 0) {
            ASSERT_TRUE(r.ok());
            for (const Patch& p : c.patches) expected[kWorkRam + p.offset] = p.value;
            EXPECT_EQ(r.value().span,
                      Bytes(expected.begin() + kWorkRam + kBlock, expected.begin() + kWorkRam + kBlockEnd));
        } else {
            ASSERT_TRUE(r.failed());
            EXPECT_EQ(r.error().kind, ErrorKind::WriteFailed);
        }
        EXPECT_TRUE(SameBytes(expected, ReadAll(file)));
    }
}

TEST(SafeSave, FlushOrCloseFailingPutsTheOldBytesBack) {
    struct Case {
        const char* what;
        Faults faults;
        ErrorKind kind;
    };
    Faults flushOnce;
    flushOnce.failFlushes = 1;
    Faults closeOnce;
    closeOnce.failCloses = 1;
    Faults flushAlways;
    flushAlways.failFlushes = 1000;
    const Case cases[] = {
        {"EIO on fsync, then the flush of the old bytes works", flushOnce, ErrorKind::WriteFailed},
        {"EIO on close: the file is opened again for the old bytes", closeOnce, ErrorKind::WriteFailed},
        {"EIO on every fsync: the old bytes may not be on the disk", flushAlways, ErrorKind::FailedPartWay},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        Loaded l = LoadInto(dir);
        const FaultyLayer layer(c.faults);
        const auto r = SaveState(l.file, l.fields, l.identity);
        ASSERT_TRUE(r.failed());
        EXPECT_EQ(r.error().kind, c.kind);
        EXPECT_EQ(r.error().system, std::errc::io_error);
        EXPECT_TRUE(SameBytes(l.original, ReadAll(l.file)));  // what reads back, flushed or not
    }
}

TEST(SafeSave, OldBytesThatCannotGoBackAreReportedAsPartWay) {
    TempDir dir;
    Loaded l = LoadInto(dir);
    Faults f;
    f.failWriteFrom = 4;
    f.failWriteUntil = 1000;  // the writes that would put the old bytes back fail too
    const FaultyLayer layer(f);
    const auto r = SaveState(l.file, l.fields, l.identity);
    ASSERT_TRUE(r.failed());
    EXPECT_EQ(r.error().kind, ErrorKind::FailedPartWay);
    EXPECT_FALSE(ReadAll(l.file) == l.original);  // the first three runs are new
    EXPECT_EQ(ReadAll(l.file).size(), l.original.size());
}

#if !defined(_WIN32)  // Windows has no file-size limit of a process
// ---- A file-size limit, in a process of its own ------------------------------

// Saves under `ulimit -f` below the state's end, with SIGXFSZ ignored as
// the program does from the start of main. The child's exit code says
// what the save gave: 0 a WriteFailed with EFBIG, 1 "saved", 2 otherwise.
int SaveUnderFileSizeLimit(const Loaded& l, rlim_t limit) {
    const pid_t child = fork();
    if (child == 0) {
        sys::ReportFileSizeLimitAsError();
        const rlimit fsize{limit, limit};
        if (setrlimit(RLIMIT_FSIZE, &fsize) != 0) _exit(3);
        const auto r = SaveState(l.file, l.fields, l.identity);
        if (r.ok()) _exit(1);
        _exit(r.error().kind == ErrorKind::WriteFailed && r.error().system == std::errc::file_too_large ? 0 : 2);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(SafeSave, AFileSizeLimitBelowTheStateIsAFailureAndTheFileStaysAsItWas) {
    // Below every run, between runs, and inside the last run.
    for (rlim_t limit : {rlim_t{0xD000}, rlim_t{0xE000}, rlim_t{kStateSize - 2}}) {
        SCOPED_TRACE(limit);
        TempDir dir;
        const Loaded l = LoadInto(dir);
        EXPECT_EQ(SaveUnderFileSizeLimit(l, limit), 0);
        EXPECT_TRUE(SameBytes(l.original, ReadAll(l.file)));
    }
}
#endif

// ---- Other programs --------------------------------------------------------

void SetModified(const std::filesystem::path& file, std::int64_t ns) {
#if defined(_WIN32)
    const HANDLE handle = ::CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    const auto ticks = static_cast<std::uint64_t>(ns / 100 + 116444736000000000LL);
    const FILETIME time{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
    EXPECT_TRUE(::SetFileTime(handle, nullptr, nullptr, &time));
    ::CloseHandle(handle);
#else
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
#endif
}

TEST(SafeSave, AFileChangedSinceItWasReadIsNotWritten) {
    struct Case {
        const char* what;
        std::function<void(const Loaded&)> change;
    };
    const Case cases[] = {
        {"a byte that was read, with the old time set back",
         [](const Loaded& l) {
             Bytes b = l.original;
             b[kGirl + kStrength] ^= 0x55;
             WriteAll(l.file, b);
             SetModified(l.file, l.identity.modifiedNs);
         }},
        {"a byte that was not read",
         [](const Loaded& l) {
             Bytes b = l.original;
             b[10] ^= 0x55;
             WriteAll(l.file, b);
             SetModified(l.file, l.identity.modifiedNs + 1'000'000'000);
         }},
        {"one byte longer",
         [](const Loaded& l) {
             Bytes b = l.original;
             b.push_back(1);
             WriteAll(l.file, b);
         }},
        {"replaced by a copy with the same bytes and time",
         [](const Loaded& l) {
             const auto copy = l.file.parent_path() / "copy.zst";
             WriteAll(copy, l.original);
             SetModified(copy, l.identity.modifiedNs);
             std::filesystem::rename(copy, l.file);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const Loaded l = LoadInto(dir);
        c.change(l);
        const Bytes theirs = ReadAll(l.file);

        const auto r = SaveState(l.file, l.fields, l.identity);
        ASSERT_TRUE(r.failed());
        EXPECT_EQ(r.error().kind, ErrorKind::ChangedSinceOpened);
        EXPECT_TRUE(SameBytes(theirs, ReadAll(l.file)));

        // Overwrite: the file as it is now, then a save against that.
        auto now = IdentifyState(l.file);
        ASSERT_TRUE(now.ok());
        const auto saved = SaveState(l.file, l.fields, now.value());
        ASSERT_TRUE(saved.ok());
        // The identity the save gives is the file as it is afterwards.
        auto after = IdentifyState(l.file);
        ASSERT_TRUE(after.ok());
        EXPECT_EQ(saved.value().identity, after.value());
    }
}

TEST(SafeSave, AFileThatAnotherProgramCutsOrGrowsDuringTheSaveIsNeverSaved) {
    struct Case {
        const char* what;
        std::size_t size;      // of the file
        std::uint64_t cutTo;   // what the other program makes of it after the save's third write
        std::uint64_t sizeAfter;
    };
    const Case cases[] = {
        {"cut short, and as long as the last write reaches", kStateSize + 100, 0xF000, kStateSize},
        {"cut short to no more than the save writes again", kStateSize, 0xF000, kStateSize},
        {"grown", kStateSize + 100, kStateSize + 5000, kStateSize + 5000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const Loaded l = LoadInto(dir, PatternState(c.size));
        Faults f;
        f.onWrite = [&l, &c](int k) {
            if (k == 3) std::filesystem::resize_file(l.file, c.cutTo);  // not minding the lock
        };
        const FaultyLayer layer(f);
        const auto r = SaveState(l.file, l.fields, l.identity);
        ASSERT_TRUE(r.failed());
        EXPECT_EQ(r.error().kind, ErrorKind::ChangedWhileSaving);
        EXPECT_EQ(r.error().requiredSize, c.size);
        EXPECT_EQ(r.error().actualSize, c.sizeAfter);
    }
}

#if !defined(_WIN32)  // flock; WindowsFileTest.cpp has another Vantrel's lock
// Another holder of the lock, through a descriptor of its own.
class OtherHolder {
public:
    OtherHolder(const std::filesystem::path& file, int operation) : fd_(open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
        EXPECT_GE(fd_, 0);
        EXPECT_EQ(flock(fd_, operation | LOCK_NB), 0);
    }
    ~OtherHolder() { close(fd_); }
    OtherHolder(const OtherHolder&) = delete;
    OtherHolder& operator=(const OtherHolder&) = delete;

private:
    int fd_;
};

TEST(SafeSave, ALockHeldElsewhereRefusesTheSaveWithNothingWritten) {
    TempDir dir;
    Loaded l = LoadInto(dir);
    const FaultyLayer layer({});
    for (const auto& [operation, holder] : {std::pair{LOCK_EX, LockHolder::Writer}, std::pair{LOCK_SH, LockHolder::Reader}}) {
        SCOPED_TRACE(operation == LOCK_EX ? "exclusive" : "shared");
        const OtherHolder other(l.file, operation);
        const auto r = SaveState(l.file, l.fields, l.identity);
        ASSERT_TRUE(r.failed());
        EXPECT_EQ(r.error().kind, ErrorKind::Locked);
        EXPECT_EQ(r.error().holder, holder);  // a reader is told from a writer
        EXPECT_TRUE(SameBytes(l.original, ReadAll(l.file)));
        // A load waits only for a writer.
        EditorFields f;
        EXPECT_EQ(LoadState(l.file, f).ok(), operation == LOCK_SH);
    }
    EXPECT_TRUE(SaveState(l.file, l.fields, l.identity).ok());
}
#endif

// A second save that starts while the first is between two writes finds
// the file locked, so the file ends up as the first save wrote it.
TEST(SafeSave, ASecondSaveDuringTheFirstFindsTheFileLocked) {
    TempDir dir;
    Loaded l = LoadInto(dir);
    const EditorFields second = Edited(l.fields, 7);
    std::optional<Result<Saved>> secondSave;
    Faults f;
    f.onWrite = [&](int k) {
        if (k == 5) secondSave.emplace(SaveState(l.file, second, l.identity));
    };
    const FaultyLayer layer(f);
    const auto first = SaveState(l.file, l.fields, l.identity);
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(secondSave.has_value());
    ASSERT_TRUE(secondSave->failed());
    EXPECT_EQ(secondSave->error().kind, ErrorKind::Locked);

    // What the first save alone writes.
    TempDir alone;
    Loaded reference = LoadInto(alone);
    faults = {};
    ASSERT_TRUE(SaveState(reference.file, reference.fields, reference.identity).ok());
    EXPECT_TRUE(SameBytes(ReadAll(reference.file), ReadAll(l.file)));
}

#if !defined(_WIN32)  // fork
// Two processes save their own values into one file over and over; the
// file ends up holding exactly one of the two, never a mix.
TEST(SafeSave, TwoProcessesSavingAtOnceNeverInterleave) {
    TempDir dir;
    const Loaded l = LoadInto(dir);
    std::array<Bytes, 2> images;
    for (int p = 0; p < 2; ++p) {
        TempDir alone;
        Loaded one = LoadInto(alone);
        ASSERT_TRUE(SaveState(one.file, Edited(one.fields, p), one.identity).ok());
        images[static_cast<std::size_t>(p)] = ReadAll(one.file);
    }
    ASSERT_NE(images[0], images[1]);

    std::array<pid_t, 2> children{};
    for (int p = 0; p < 2; ++p) {
        children[static_cast<std::size_t>(p)] = fork();
        if (children[static_cast<std::size_t>(p)] == 0) {
            const EditorFields mine = Edited(l.fields, p);
            int saved = 0;
            for (int attempt = 0; attempt < 2000 && saved < 40; ++attempt) {
                auto now = IdentifyState(l.file);
                if (!now.ok()) continue;
                const auto r = SaveState(l.file, mine, now.value());
                if (r.ok()) ++saved;
                else if (r.error().kind != ErrorKind::ChangedSinceOpened && r.error().kind != ErrorKind::Locked) _exit(2);
            }
            _exit(saved == 40 ? 0 : 1);
        }
    }
    for (const pid_t child : children) {
        int status = 0;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const Bytes final = ReadAll(l.file);
    EXPECT_TRUE(final == images[0] || final == images[1]);
}
#endif

// ---- Paths that are not regular files, and paths through links ------------------

#if !defined(_WIN32)  // mkfifo; WindowsFileTest.cpp has named pipes
TEST(SafeSave, APipeIsRefusedWithoutWaitingForAWriter) {
    TempDir dir;
    const Loaded l = LoadInto(dir);
    const auto pipe = dir.path() / "pipe.zst";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    EditorFields f;
    for (const Error& error : {LoadState(pipe, f).error(), IdentifyState(pipe).error(),
                               SaveState(pipe, l.fields, l.identity).error()}) {
        EXPECT_EQ(error.kind, ErrorKind::NotRegularFile);
        EXPECT_EQ(error.found, FileKind::Pipe);
        EXPECT_EQ(error.path, pipe);
    }
    EditorFields device;
    const auto r = LoadState("/dev/null", device);
    ASSERT_TRUE(r.failed());
    EXPECT_EQ(r.error().found, FileKind::Device);
}
#endif

TEST(SafeSave, ASymbolicLinkLoadsAndSavesTheFileItNames) {
    TempDir dir;
    if (!MakesSymbolicLinks(dir.path())) GTEST_SKIP() << "no symbolic links here";
    Loaded l = LoadInto(dir);
    const auto link = dir.path() / "link.zst";
    std::filesystem::create_symlink(l.file, link);
    EditorFields f;
    auto identity = LoadState(link, f);
    ASSERT_TRUE(identity.ok());
    f.txtStr[0] = "77";
    ASSERT_TRUE(SaveState(link, f, identity.value()).ok());
    EXPECT_EQ(ReadAll(l.file)[kHero + kStrength], 77);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
}

}  // namespace
}  // namespace vantrel
