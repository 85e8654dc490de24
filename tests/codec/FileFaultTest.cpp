// Files that cannot be read or written: every refusal names the file,
// leaves the fields as they were and leaves the file byte for byte unchanged.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "Process.h"
#include "StateFixture.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

EditorFields SomeFields() {
    EditorFields f;
    f.txtLevel[0] = "5";
    f.txtHPL[1] = "12";
    f.cboHelmet[3] = {std::nullopt, "Equipped"};
    f.chkMoney = 1;
    return f;
}

void ExpectRefused(const Result& result, const std::string& namePart, const std::string& cause) {
    EXPECT_EQ(result.outcome, Outcome::Failed);
    EXPECT_NE(result.message.find(namePart), std::string::npos) << result.message;
    EXPECT_NE(result.message.find(cause), std::string::npos) << result.message;
}

TEST(FileFaults, LoadRefusesWhatIsNotAReadableState) {
    TempDir dir;
    const auto shortFile = dir.Write("short.zst", Bytes(kStateSize - 1, 0x11));
    const auto emptyFile = dir.Write("empty.zst", {});
    std::filesystem::create_directory(dir.path() / "folder.zst");
    struct Case {
        std::filesystem::path path;
        const char* cause;
    };
    for (const Case& c : {Case{dir.path() / "missing.zst", "No such file"}, Case{dir.path() / "folder.zst", "folder"},
                          Case{shortFile, "too short"}, Case{emptyFile, "too short"}}) {
        SCOPED_TRACE(c.path.string());
        EditorFields f = SomeFields();
        ExpectRefused(LoadState(c.path, f), c.path.filename().string(), c.cause);
        EXPECT_EQ(f, SomeFields());
    }
    EXPECT_EQ(ReadAll(shortFile), Bytes(kStateSize - 1, 0x11));
}

TEST(FileFaults, SaveRefusesWhatIsNotAWritableState) {
    TempDir dir;
    const Bytes shortBytes(kStateSize - 1, 0x22);
    const auto shortFile = dir.Write("short.zst", shortBytes);
    std::filesystem::create_directory(dir.path() / "folder.zst");
    EditorFields loaded;
    ASSERT_FALSE(LoadState(dir.Write("good.zst", PatternState()), loaded).failed());
    for (const auto& path : {dir.path() / "missing.zst", dir.path() / "folder.zst", shortFile}) {
        SCOPED_TRACE(path.string());
        EditorFields f = loaded;
        EXPECT_TRUE(SaveState(path, f).failed());
        EXPECT_EQ(f, loaded);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "missing.zst"));
    EXPECT_EQ(ReadAll(shortFile), shortBytes);
}

TEST(FileFaults, FileRemovedOrShortenedAfterLoading) {
    TempDir dir;
    const auto file = dir.Write("state.zst", PatternState());
    EditorFields f;
    ASSERT_FALSE(LoadState(file, f).failed());

    Bytes shortened = PatternState();
    shortened.resize(0xF000);
    dir.Write("state.zst", shortened);
    ExpectRefused(SaveState(file, f), "state.zst", "too short");
    EXPECT_EQ(ReadAll(file), shortened);

    std::filesystem::remove(file);
    ExpectRefused(SaveState(file, f), "state.zst", "No such file");
    EXPECT_FALSE(std::filesystem::exists(file));
}

// Runs `body` as an unprivileged user when the tests run as root, so that
// file permissions apply; returns the body's result.
bool AsUnprivilegedUser(const std::function<bool()>& body) {
    if (geteuid() != 0) return body();
    const pid_t child = fork();
    if (child == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
        _exit(body() ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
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
        if (LoadState(file, f).failed() || f.txtHPL[0].empty()) return false;
        const EditorFields loaded = f;
        const Result saved = SaveState(file, f);
        return saved.failed() && saved.message.find("readonly.zst") != std::string::npos &&
               saved.message.find("Permission denied") != std::string::npos && f == loaded;
    }));
    EXPECT_EQ(ReadAll(file), original);
}

}  // namespace
}  // namespace vantrel
