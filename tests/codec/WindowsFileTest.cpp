// The file layer's Windows behaviour, each in its own way: programs that
// hold a state open with their own sharing, a save that replaces a file
// other handles still hold, named pipes and devices, another Vantrel's
// lock, names in any script and paths past the old 260-character limit,
// and a file's identity through its names.
#include <gtest/gtest.h>

#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <set>
#include <vector>
#include <string>

#include "Compressed.h"
#include "FileAccess.h"
#include "StateCodec.h"
#include "StateFixture.h"
#include "WindowsFiles.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

const std::filesystem::path kFixtures = VANTREL_FIXTURES;

std::set<std::wstring> Names(const std::filesystem::path& folder) {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = ::FindFirstFileW((Long(folder) + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.insert(name);
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    return names;
}

// Whether the codec's rename replaces a file another handle holds open:
// with POSIX renames (NTFS, Windows 10 1809 and later), not under Wine.
bool RenamesOverOpenFiles(const TempDir& dir) {
    const auto a = dir.Write(".a", Bytes{1}), b = dir.Write(".b", Bytes{2});
    bool can = false;
    {
        const Holder other(b, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
        can = !sys::SystemCalls().rename(a, b);
    }
    std::error_code ignored;
    std::filesystem::remove(a, ignored), std::filesystem::remove(b, ignored);
    return can;
}

EditorFields Loaded(const std::filesystem::path& file, Result<FileIdentity>& identity) {
    EditorFields fields;
    identity = LoadState(file, fields);
    return fields;
}

// A state written in place and one written whole, as each front end saves them.
struct Kind {
    const char* name;
    std::filesystem::path (*make)(const TempDir& dir);
};
const Kind kKinds[] = {
    {"in place", [](const TempDir& dir) { return dir.Write("state.zst", PatternState()); }},
    {"whole", [](const TempDir& dir) {
         return dir.Write("state.000", ReadAll(kFixtures / "snes9x-standalone.000"));
     }},
};

TEST(WindowsFiles, AProgramThatSharesTooLittleIsReportedAsHoldingTheFile) {
    struct Case {
        const char* what;
        DWORD share;
        bool loads;
        bool savesInPlace;
        bool savesWhole;
    };
    // Sharing reads only: Vantrel reads, but cannot write. Reads and writes
    // but no deletion: written in place, but a new file cannot take the
    // place of one held so. Everything: a new file takes its place where
    // the file system renames over open files, and the emulator's handle
    // keeps the old file.
    const Case cases[] = {
        {"shares nothing", 0, false, false, false},
        {"shares reading", FILE_SHARE_READ, true, false, false},
        {"shares reading and writing", FILE_SHARE_READ | FILE_SHARE_WRITE, true, true, false},
        {"shares everything", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, true, true, true},
    };
    for (const Case& c : cases) {
        for (const Kind& kind : kKinds) {
            SCOPED_TRACE(std::string(c.what) + ", " + kind.name);
            TempDir dir;
            const auto file = kind.make(dir);
            Result<FileIdentity> identity = Error(ErrorKind::NotFound);
            EditorFields fields = Loaded(file, identity);
            ASSERT_TRUE(identity.ok());
            const Bytes original = ReadAll(file);
            const std::string levelBefore = fields.txtLevel[0];
            ASSERT_NE(levelBefore, "50");
            fields.txtLevel[0] = "50";
            const bool whole = kind.name == std::string("whole");
            const bool saves = whole ? c.savesWhole && RenamesOverOpenFiles(dir) : c.savesInPlace;
            std::optional<Result<Saved>> saved;
            {
                const Holder other(file, c.share);
                EditorFields again;
                const auto load = LoadState(file, again);
                EXPECT_EQ(load.ok(), c.loads);
                if (!c.loads) {
                    EXPECT_EQ(load.error().kind, ErrorKind::Locked);
                    EXPECT_EQ(load.error().holder, LockHolder::Unknown);
                }
                saved.emplace(SaveState(file, fields, identity.value()));
                if (saves && saved->ok() && whole) {
                    EXPECT_EQ(other.Read(original.size()), original);  // its handle keeps the old file
                }
            }
            ASSERT_EQ(saved->ok(), saves);
            if (!saves) {
                EXPECT_EQ(saved->error().kind, ErrorKind::Locked);
                EXPECT_EQ(saved->error().holder, LockHolder::Unknown);
                EXPECT_EQ(saved->error().path, file);
                EXPECT_TRUE(SameBytes(original, ReadAll(file)));
            }
            EXPECT_EQ(Names(dir.path()).size(), 1u);  // no new file left behind
            EditorFields after;
            ASSERT_TRUE(LoadState(file, after).ok());
            EXPECT_EQ(after.txtLevel[0], saves ? "50" : levelBefore);
        }
    }
}

TEST(WindowsFiles, AnotherVantrelsLockIsWaitedForAndNamed) {
    TempDir dir;
    const auto file = dir.Write("state.zst", PatternState());
    Result<FileIdentity> identity = Error(ErrorKind::NotFound);
    EditorFields fields = Loaded(file, identity);
    ASSERT_TRUE(identity.ok());
    fields.txtStr[0] = "77";
    sys::Calls calls = sys::SystemCalls();
    calls.lockWait = std::chrono::milliseconds(0);
    const sys::ScopedCalls scoped(calls);
    for (const auto& [kind, holder] : {std::pair{sys::LockKind::Exclusive, LockHolder::Writer},
                                       std::pair{sys::LockKind::Shared, LockHolder::Reader}}) {
        SCOPED_TRACE(kind == sys::LockKind::Exclusive ? "exclusive" : "shared");
        sys::File other;
        ASSERT_FALSE(sys::File::Open(file, sys::Access::Read, other));
        bool held = false;
        ASSERT_FALSE(other.TryLock(kind, held));
        ASSERT_TRUE(held);
        const auto r = SaveState(file, fields, identity.value());
        ASSERT_TRUE(r.failed());
        EXPECT_EQ(r.error().kind, ErrorKind::Locked);
        EXPECT_EQ(r.error().holder, holder);
        EditorFields reader;
        EXPECT_EQ(LoadState(file, reader).ok(), kind == sys::LockKind::Shared);  // a load waits for a writer only
    }
    EXPECT_EQ(ReadAll(file), PatternState());
    ASSERT_TRUE(SaveState(file, fields, identity.value()).ok());
    EXPECT_EQ(ReadAll(file)[kHero + kStrength], 77);
}

TEST(WindowsFiles, PipesDevicesAndFoldersAreNamedAndNeverWaitedFor) {
    const std::wstring pipeName = L"\\\\.\\pipe\\vantrel-test-" + std::to_wstring(::GetCurrentProcessId());
    // An instance listening for each of the calls below, which never waits
    // for the pipe's other end.
    std::vector<HANDLE> servers;
    for (int k = 0; k < 9; ++k) {
        servers.push_back(::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_NOWAIT, 9,
                                             4096, 4096, 0, nullptr));
        ASSERT_NE(servers.back(), INVALID_HANDLE_VALUE);
        ::ConnectNamedPipe(servers.back(), nullptr);
    }
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "folder.zst");
    const auto state = dir.Write("state.zst", PatternState());
    Result<FileIdentity> identity = Error(ErrorKind::NotFound);
    const EditorFields fields = Loaded(state, identity);
    ASSERT_TRUE(identity.ok());
    struct Case {
        std::filesystem::path path;
        FileKind kind;
    };
    for (const Case& c : {Case{pipeName, FileKind::Pipe}, Case{L"NUL", FileKind::Device},
                          Case{dir.path() / "folder.zst", FileKind::Folder}}) {
        SCOPED_TRACE(c.path.string());
        EditorFields f;
        for (const Error& error : {LoadState(c.path, f).error(), IdentifyState(c.path).error(),
                                   SaveState(c.path, fields, identity.value()).error()}) {
            EXPECT_EQ(error.kind, ErrorKind::NotRegularFile);
            EXPECT_EQ(error.found, c.kind);
            EXPECT_EQ(error.path, c.path);
        }
    }
    for (const HANDLE server : servers) ::CloseHandle(server);
}

TEST(WindowsFiles, NamesInAnyScriptAndPathsPastTheOldLimitLoadAndSave) {
    TempDir dir;
    std::filesystem::path deep = dir.path();
    while (deep.native().size() < 300) {
        deep /= std::wstring(40, L'd');
        ASSERT_TRUE(::CreateDirectoryW(Long(deep).c_str(), nullptr) || ::GetLastError() == ERROR_ALREADY_EXISTS);
    }
    struct Case {
        std::filesystem::path file;
        Bytes bytes;
    };
    const Bytes compressed = ReadAll(kFixtures / "snes9x-standalone.000");
    const Case cases[] = {
        {dir.path() / L"\u30BB\u30FC\u30D6 \u00FC.zst", PatternState()},
        {dir.path() / L"\u30BB\u30FC\u30D6.000", compressed},
        {deep / L"state.zst", PatternState()},
        {deep / L"\u30BB\u30FC\u30D6.000", compressed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        WriteLong(c.file, c.bytes);
        Result<FileIdentity> identity = Error(ErrorKind::NotFound);
        EditorFields fields = Loaded(c.file, identity);
        ASSERT_TRUE(identity.ok()) << static_cast<int>(identity.error().kind);
        fields.txtStr[0] = "77";
        ASSERT_TRUE(SaveState(c.file, fields, identity.value()).ok());
        EditorFields after;
        ASSERT_TRUE(LoadState(c.file, after).ok());
        EXPECT_EQ(after.txtStr[0], "77");
        EXPECT_EQ(Names(c.file.parent_path()).count(c.file.filename().native()), 1u);
    }
    EXPECT_EQ(Names(deep).size(), 2u);  // the two states, nothing left beside them
}

TEST(WindowsFiles, TheIdentityFollowsTheFileThroughItsNames) {
    TempDir dir;
    const auto file = dir.Write("state.zst", PatternState());
    const auto copy = dir.Write("copy.zst", PatternState());
    const auto other = dir.path() / "other name.zst";
    ASSERT_TRUE(::CreateHardLinkW(other.c_str(), file.c_str(), nullptr));
    sys::FileStatus a, b, c;
    ASSERT_FALSE(sys::PathStatus(file, a));
    ASSERT_FALSE(sys::PathStatus(other, b));
    ASSERT_FALSE(sys::PathStatus(copy, c));
    EXPECT_EQ(a.device, b.device);
    EXPECT_EQ(a.inode, b.inode);
    EXPECT_EQ(a.links, 2u);
    EXPECT_NE(a.inode, c.inode);
    EXPECT_EQ(c.links, 1u);
    EXPECT_EQ(a.size, PatternState().size());
}

}  // namespace
}  // namespace vantrel
