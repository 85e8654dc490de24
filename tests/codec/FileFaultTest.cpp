// Files that cannot be read or written: every refusal names the file,
// leaves the fields as they were and leaves the file byte for byte unchanged.
#include <gtest/gtest.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <functional>

#include "StateCodec.h"
#include "StateFixture.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

// Gives several fields recognisable values, so that a refused load which cleared or partly filled
// them would no longer compare equal to a second call's result.
EditorFields SomeFields() {
    EditorFields f;
    f.txtLevel[0] = "5";
    f.txtHPL[1] = "12";
    f.cboHelmet[3] = std::nullopt;
    f.chkMoney = true;
    return f;
}

// Works for loads and saves alike, whatever value type the Result carries. The ASSERT keeps
// error() from being read on a success, but it leaves only this helper, not the calling test.
template <class T>
void ExpectRefused(const Result<T>& result, const std::filesystem::path& path, ErrorKind kind) {
    ASSERT_TRUE(result.failed());
    EXPECT_EQ(result.error().kind, kind);
    EXPECT_EQ(result.error().path, path);
}

TEST(FileFaults, LoadRefusesWhatIsNotAReadableState) {
    TempDir dir;
    // One byte under the required size is the tightest case that must still be refused; the empty
    // file is the other extreme.
    const auto shortFile = dir.Write("short.zst", Bytes(kStateSize - 1, 0x11));
    const auto emptyFile = dir.Write("empty.zst", {});
    std::filesystem::create_directory(dir.path() / "folder.zst");
    struct Case {
        std::filesystem::path path;
        ErrorKind kind;
        std::uint64_t size;
    };
    // The size column matters only for the TooShort rows, where the error must report both the
    // actual and the required size.
    for (const Case& c : {Case{dir.path() / "missing.zst", ErrorKind::NotFound, 0},
                          Case{dir.path() / "folder.zst", ErrorKind::NotRegularFile, 0},
                          Case{shortFile, ErrorKind::TooShort, kStateSize - 1}, Case{emptyFile, ErrorKind::TooShort, 0}}) {
        SCOPED_TRACE(c.path.string());
        EditorFields f = SomeFields();
        // The load gets fields that already hold values, since a refusal must leave the caller's
        // data untouched and not just return an error.
        const auto result = LoadState(c.path, f);
        ExpectRefused(result, c.path, c.kind);
        EXPECT_EQ(f, SomeFields());
        if (c.kind == ErrorKind::TooShort) {
            EXPECT_EQ(result.error().actualSize, c.size);
            EXPECT_EQ(result.error().requiredSize, kStateSize);
        }
        if (c.kind == ErrorKind::NotFound) {
            EXPECT_EQ(result.error().system, std::errc::no_such_file_or_directory);
        }
        if (c.kind == ErrorKind::NotRegularFile) {
            EXPECT_EQ(result.error().found, FileKind::Folder);
        }
    }
    EXPECT_EQ(ReadAll(shortFile), Bytes(kStateSize - 1, 0x11));
}

TEST(FileFaults, SaveRefusesWhatIsNotAWritableState) {
    TempDir dir;
    const Bytes shortBytes(kStateSize - 1, 0x22);
    const auto shortFile = dir.Write("short.zst", shortBytes);
    std::filesystem::create_directory(dir.path() / "folder.zst");
    EditorFields loaded;
    // A real identity from a good file is needed to call SaveState at all. It belongs to good.zst,
    // yet each refusal below must name the target path and that target's own fault.
    auto identity = LoadState(dir.Write("good.zst", PatternState()), loaded);
    ASSERT_TRUE(identity.ok());
    const std::pair<std::filesystem::path, ErrorKind> cases[] = {
        {dir.path() / "missing.zst", ErrorKind::NotFound},
        {dir.path() / "folder.zst", ErrorKind::NotRegularFile},
        {shortFile, ErrorKind::TooShort},
    };
    for (const auto& [path, kind] : cases) {
        SCOPED_TRACE(path.string());
        ExpectRefused(SaveState(path, loaded, identity.value()), path, kind);
    }
    // A refused save must not create the missing file as a side effect, as opening it for writing
    // with creation allowed would do.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing.zst"));
    EXPECT_EQ(ReadAll(shortFile), shortBytes);
}

// Here the identity does belong to the file being saved, and the file changes underneath it. A
// successful load therefore does not excuse the save from checking the file again.
TEST(FileFaults, FileRemovedOrShortenedAfterLoading) {
    TempDir dir;
    const auto file = dir.Write("state.zst", PatternState());
    EditorFields f;
    auto identity = LoadState(file, f);
    ASSERT_TRUE(identity.ok());

    Bytes shortened = PatternState();
    // Cuts the file to 61440 bytes, which must be below kStateSize for the TooShort refusal
    // expected next.
    shortened.resize(0xF000);
    dir.Write("state.zst", shortened);
    ExpectRefused(SaveState(file, f, identity.value()), file, ErrorKind::TooShort);
    EXPECT_EQ(ReadAll(file), shortened);

    std::filesystem::remove(file);
    // The same identity is used again after the first refusal; now the path is gone, so the kind
    // changes from TooShort to NotFound.
    ExpectRefused(SaveState(file, f, identity.value()), file, ErrorKind::NotFound);
    EXPECT_FALSE(std::filesystem::exists(file));
}

#if !defined(_WIN32)
// Runs `body` as an unprivileged user when the tests run as root, so that
// file permissions apply; returns the body's result.
bool AsUnprivilegedUser(const std::function<bool()>& body) {
    if (geteuid() != 0) return body();
    // Root bypasses permission bits, so the body runs in a child that gives up its rights while
    // the parent keeps its own. Only the exit status comes back: gtest failures recorded in the
    // child would be lost, which is why the body returns a bool.
    const pid_t child = fork();
    if (child == 0) {
        // The group has to go first, because after setuid the process no longer has the right to
        // change it. Exit code 2 marks a failed switch, which the parent reports as false just
        // like a failed body.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        // _exit skips destructors and exit handlers, so the child does not clean up objects or
        // flush buffers it merely inherited from the parent.
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit code, so WIFEXITED is tested first and a crash counts
    // as false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FileFaults, ReadOnlyStateCanBeViewedButNotSaved) {
    TempDir dir;
    std::filesystem::permissions(dir.path(), std::filesystem::perms::all);  // reachable by the other user
    const Bytes original = PatternState();
    const auto file = dir.Write("readonly.zst", original);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);

    EXPECT_TRUE(AsUnprivilegedUser([&] {
        EditorFields f;
        auto identity = LoadState(file, f);
        // A non-empty HP field shows that the load really filled the fields from the read-only
        // file.
        if (!identity.ok() || f.txtHPL[0].empty()) return false;
        const auto saved = SaveState(file, f, identity.value());
        // failed() comes first so that error() is read only when there is one.
        return saved.failed() && saved.error().kind == ErrorKind::NoPermission && saved.error().path == file &&
               saved.error().system == std::errc::permission_denied;
    }));
    // Checked back in the parent, on the bytes on disk.
    EXPECT_EQ(ReadAll(file), original);
}

#else
// Windows keeps no mode bits: a file marked read-only is refused for
// writing to everyone, its owner included.
TEST(FileFaults, ReadOnlyStateCanBeViewedButNotSaved) {
    TempDir dir;
    const Bytes original = PatternState();
    const auto file = dir.Write("readonly.zst", original);
    ASSERT_TRUE(::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
    // Tries a plain open for writing to learn whether the attribute is enforced here. If the open
    // succeeds, the refusal cannot be tested; the handle is closed and the attribute reset before
    // the skip, because GTEST_SKIP returns at once.
    const HANDLE probe = ::CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        ::CloseHandle(probe);
        ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "read-only files can be written here (Wine run as root)";
    }
    EditorFields f;
    auto identity = LoadState(file, f);
    ASSERT_TRUE(identity.ok());
    // Sets a field after loading, so the comparison with the original bytes also covers an edit
    // that must not reach the file.
    f.txtStr[0] = "77";
    const auto saved = SaveState(file, f, identity.value());
    ASSERT_TRUE(saved.failed());
    EXPECT_EQ(saved.error().kind, ErrorKind::NoPermission);
    EXPECT_EQ(saved.error().system, std::errc::permission_denied);
    EXPECT_EQ(ReadAll(file), original);
    ::SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
}
#endif

}  // namespace
}  // namespace vantrel
