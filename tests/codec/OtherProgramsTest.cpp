// What other programs do to a state file around a save: rename another
// file over it, swap a link, hold its lock for long, or a lease. None of it
// is ever reported as saved, and each is told apart.
#include <gtest/gtest.h>

#include <functional>

#include "CallsInPlace.h"
#include "FileSystemCan.h"
#include "FileAccess.h"
#include "StateCodec.h"
#include "StateFixture.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

// Something to do in the middle of the next save, just before its flush:
// after its writes, before it checks what it wrote.
std::function<void()> beforeFlush;

std::error_code FlushAfter(sys::NativeHandle handle) {
    if (beforeFlush) std::exchange(beforeFlush, nullptr)();
    return sys::SystemCalls().flush(handle);
}

class MidSave {
public:
    explicit MidSave(std::function<void()> action) { beforeFlush = std::move(action); }
    ~MidSave() { beforeFlush = nullptr; }

private:
    CallsInPlace calls_{[](sys::Calls& calls) { calls.flush = FlushAfter; }};
};

struct Opened {
    std::filesystem::path file;
    EditorFields fields;
    FileIdentity identity;
};

Opened Open(const TempDir& dir, const Bytes& bytes) {
    Opened o{dir.Write("state.zst", bytes), {}, {}};
    auto r = LoadState(o.file, o.fields);
    EXPECT_TRUE(r.ok());
    if (r.ok()) o.identity = r.value();
    o.fields.txtStr[0] = "77";
    return o;
}

TEST(OtherPrograms, AFileRenamedOverTheStateDuringASaveIsNeverSaved) {
    // From the window (against the load) and from the command line (the
    // file as it is found): the values went into the old, now unlinked
    // file, so the save says the file was replaced.
    for (const bool fromWindow : {true, false}) {
        SCOPED_TRACE(fromWindow ? "window" : "command line");
        TempDir dir;
        if (!ReplacesOpenFiles(dir.path())) GTEST_SKIP() << "no rename over an open file on this file system";
        const Opened o = Open(dir, PatternState());
        const Bytes theirs = PatternState(kStateSize + 100, 9);
        const auto other = dir.Write("other.tmp", theirs);
        const MidSave during([&] { std::filesystem::rename(other, o.file); });
        const auto r = fromWindow ? SaveState(o.file, o.fields, o.identity)
                                  : SaveState(o.file, o.fields, FieldSelection::Everything(), nullptr);
        ASSERT_TRUE(r.failed());
        EXPECT_EQ(r.error().kind, ErrorKind::ChangedWhileSaving);
        EXPECT_TRUE(r.error().replaced);
        EXPECT_EQ(r.error().path, o.file);
        EXPECT_TRUE(SameBytes(theirs, ReadAll(o.file)));  // the other program's file is left alone
    }
}

TEST(OtherPrograms, APathThatNamesAnotherFileSinceTheLoadIsToldApartFromAChange) {
    struct Case {
        const char* what;
        std::function<void(const TempDir&, const std::filesystem::path&)> meanwhile;
        bool replaced;
    };
    const Case cases[] = {
        {"renamed over",
         [](const TempDir& dir, const std::filesystem::path& file) {
             std::filesystem::rename(dir.Write("new.zst", PatternState()), file);
         },
         true},
        {"changed in place",
         [](const TempDir&, const std::filesystem::path& file) {
             Bytes b = ReadAll(file);
             b[0] ^= 1;
             WriteAll(file, b);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const Opened o = Open(dir, PatternState());
        c.meanwhile(dir, o.file);
        const Bytes before = ReadAll(o.file);
        const auto r = SaveState(o.file, o.fields, o.identity);
        ASSERT_TRUE(r.failed());
        EXPECT_EQ(r.error().kind, ErrorKind::ChangedSinceOpened);
        EXPECT_EQ(r.error().replaced, c.replaced);
        EXPECT_TRUE(SameBytes(before, ReadAll(o.file)));
    }
}

TEST(OtherPrograms, ALinkSwappedToAnotherFileIsAnotherFile) {
    TempDir dir;
    if (!MakesSymbolicLinks(dir.path())) GTEST_SKIP() << "no symbolic links here";
    const auto first = dir.Write("first.zst", PatternState(kStateSize + 100, 1));
    const auto second = dir.Write("second.zst", PatternState(kStateSize + 100, 1));
    const auto link = dir.path() / "current.zst";
    std::filesystem::create_symlink(first, link);
    EditorFields fields;
    const auto loaded = LoadState(link, fields);
    ASSERT_TRUE(loaded.ok());
    std::filesystem::remove(link);
    std::filesystem::create_symlink(second, link);

    const auto r = SaveState(link, fields, loaded.value());
    ASSERT_TRUE(r.failed());
    EXPECT_EQ(r.error().kind, ErrorKind::ChangedSinceOpened);
    EXPECT_TRUE(r.error().replaced);
    EXPECT_EQ(ReadAll(second), PatternState(kStateSize + 100, 1));
}

// A lock that is never free, waited for by a clock that moves only when
// the layer pauses: the wait ends at its deadline, in pauses of lockRetry.
std::chrono::steady_clock::time_point fakeNow;
int pauses = 0;
std::chrono::steady_clock::time_point FakeNow() { return fakeNow; }
void FakePause(std::chrono::milliseconds wait) {
    ++pauses;
    fakeNow += wait;
}
std::error_code NeverHeld(sys::NativeHandle, sys::LockKind, bool& held) {
    held = false;
    return {};
}

TEST(OtherPrograms, TheLockIsWaitedForByTheLayersClock) {
    TempDir dir;
    const Opened o = Open(dir, PatternState());
    sys::Calls calls = sys::SystemCalls();
    calls.tryLock = NeverHeld;
    calls.now = FakeNow;
    calls.pause = FakePause;
    calls.lockWait = std::chrono::milliseconds(2000);
    calls.lockRetry = std::chrono::milliseconds(20);
    const sys::ScopedCalls scoped(calls);
    pauses = 0;
    const auto r = SaveState(o.file, o.fields, o.identity);
    ASSERT_TRUE(r.failed());
    EXPECT_EQ(r.error().kind, ErrorKind::Locked);
    EXPECT_EQ(pauses, 2000 / 20);
    EXPECT_TRUE(SameBytes(PatternState(), ReadAll(o.file)));
}

// A lease held elsewhere makes a non-blocking open fail with EAGAIN.
std::error_code Leased(const std::filesystem::path&, sys::Access, sys::NativeHandle&) {
    return std::make_error_code(std::errc::resource_unavailable_try_again);
}

TEST(OtherPrograms, ALeaseHeldElsewhereSaysAnotherProgramHoldsTheFile) {
    TempDir dir;
    const Opened o = Open(dir, PatternState());
    sys::Calls calls = sys::SystemCalls();
    calls.open = Leased;
    const sys::ScopedCalls scoped(calls);
    EditorFields fields;
    for (const auto& r : {LoadState(o.file, fields).error(), SaveState(o.file, o.fields, o.identity).error()}) {
        EXPECT_EQ(r.kind, ErrorKind::Locked);
        EXPECT_EQ(r.holder, LockHolder::Unknown);
        EXPECT_EQ(r.path, o.file);
    }
}

}  // namespace
}  // namespace vantrel
