// The copies set keeps of a state before it changes a byte, in the user's
// state folder ($XDG_STATE_HOME, on Windows %LOCALAPPDATA%, which each test
// has of its own), listed by backups and put back by restore; and a set
// that cannot keep its copy.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <unistd.h>
#endif

#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <sstream>

#include "CliState.h"
#include "Compressed.h"
#include "RunCli.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

// The folder of copies in a state folder.
std::filesystem::path Copies(const std::filesystem::path& state) {
#if defined(_WIN32)
    return state / "Vantrel" / "backups";
#else
    return state / "vantrel" / "backups";
#endif
}

// The variable that names the state folder.
#if defined(_WIN32)
constexpr const char* kStateVariable = "LOCALAPPDATA";
#else
constexpr const char* kStateVariable = "XDG_STATE_HOME";
#endif

// The copies in the folder, whatever their names.
std::vector<std::filesystem::path> CopiesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> copies;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) copies.push_back(entry.path());
    return copies;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// A line of backups: its number, the time, the size and the path.
struct Listed {
    int number = 0;
    std::string time;
    std::string size;
    std::string path;
};
Listed Parse(const std::string& line) {
    Listed listed;
    std::istringstream in(line);
    std::string date, clock, amount, unit;
    in >> listed.number >> date >> clock >> amount >> unit;
    listed.time = date + " " + clock;
    listed.size = amount + " " + unit;
    in >> std::ws;
    std::getline(in, listed.path);
    return listed;
}

class CliBackups : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(TestStateHome().empty()) << "ctest gives each test a state folder of its own (tests/TestHomes.cmake)";
        folder_ = Copies(TestStateHome());
        std::filesystem::remove_all(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    TempDir dir_;
    std::filesystem::path folder_;
};

TEST_F(CliBackups, SetKeepsACopyThatBackupsListsAndRestorePutsBack) {
    const Bytes original = CliState();
    const std::string file = dir_.Write("game.zs1", original).string();

    ASSERT_EQ(RunCli({"set", file, "hero.level=50"}).status, 0);
    const Bytes edited = ReadAll(file);
    auto copies = CopiesIn(folder_);
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_TRUE(SameBytes(original, ReadAll(copies[0])));

    // A set that changes no byte keeps no copy.
    ASSERT_EQ(RunCli({"set", file, "hero.level=50"}).status, 0);
    EXPECT_EQ(CopiesIn(folder_).size(), 1u);

    const auto listed = RunCli({"backups", file});
    ASSERT_EQ(listed.status, 0) << listed.err;
    ASSERT_EQ(Lines(listed.out).size(), 1u) << listed.out;
    const Listed line = Parse(Lines(listed.out)[0]);
    EXPECT_EQ(line.number, 1);
    EXPECT_EQ(line.size, "62 KB");  // 62,022 bytes
    EXPECT_EQ(line.path, copies[0].string());

    const auto restored = RunCli({"restore", file});
    ASSERT_EQ(restored.status, 0) << restored.err;
    EXPECT_EQ(restored.out, "\"" + file + "\" holds the copy of " + line.time +
                                " again; what it held before is kept as the newest copy.\n");
    EXPECT_TRUE(SameBytes(original, ReadAll(file)));

    // What the restore replaced is the newest copy now, and goes back by its number.
    const auto after = Lines(RunCli({"backups", file}).out);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_TRUE(SameBytes(edited, ReadAll(Parse(after[0]).path)));
    EXPECT_EQ(Parse(after[1]).path, copies[0].string());
    ASSERT_EQ(RunCli({"restore", file, "1"}).status, 0);
    EXPECT_TRUE(SameBytes(edited, ReadAll(file)));

    const auto missing = RunCli({"restore", file, "9"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "vantrel-cli: \"" + file + "\" has 3 copies, so there is no copy 9. Nothing was written. "
                           "See them with: vantrel-cli backups '" + file + "'\n");
    EXPECT_TRUE(SameBytes(edited, ReadAll(file)));
}

// The times are the local time of the one who reads them: three hours
// apart in two zones three hours apart.
TEST_F(CliBackups, TimesAreListedInLocalTime) {
    const std::string file = dir_.Write("game.zs1", CliState()).string();
    ASSERT_EQ(RunCli({"set", file, "--max-money"}).status, 0);
    auto listedIn = [&](const char* zone) {
        RunOptions options;
        options.environment = {{"TZ", zone}};
        const auto run = RunCli({"backups", file}, options);
        EXPECT_EQ(run.status, 0) << run.err;
        std::tm time{};
        std::istringstream(Parse(run.out).time) >> std::get_time(&time, "%Y-%m-%d %H:%M:%S");
        time.tm_isdst = 0;
#if defined(_WIN32)
        return _mkgmtime(&time);
#else
        return timegm(&time);
#endif
    };
    EXPECT_EQ(listedIn("XYZ-3") - listedIn("UTC0"), 3 * 3600);
}

TEST_F(CliBackups, AStateWithoutCopiesIsSaidSo) {
    const std::string file = dir_.Write("game.zs1", CliState()).string();
    const std::string kept = "\"" + (folder_).string() + "\"";
    for (const char* command : {"backups", "restore"}) {
        SCOPED_TRACE(command);
        const auto run = RunCli({command, file});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("vantrel-cli: no copy of \"" + file + "\" is kept in " + kept + ": ", 0), 0u) << run.err;
    }
    EXPECT_TRUE(SameBytes(CliState(), ReadAll(file)));
}

// A copy that cannot be made (a file where the folder would be) stops the
// set before it writes anything.
TEST_F(CliBackups, ASetThatCannotKeepItsCopyWritesNothing) {
    const std::string file = dir_.Write("game.zs1", CliState()).string();
    const auto blocked = dir_.Write("state", Bytes{1});
    RunOptions options;
    options.environment = {{kStateVariable, blocked.string()}};
    const auto run = RunCli({"set", file, "hero.level=50"}, options);
    EXPECT_EQ(run.status, 1);
    const std::string folder = Copies(blocked).string();
    EXPECT_EQ(run.err.rfind("vantrel-cli: cannot keep a copy of \"" + file + "\" in \"" + folder + "\" before writing it: ", 0),
              0u) << run.err;
    EXPECT_NE(run.err.find(". Nothing was written. Check that the folder can be made"), std::string::npos) << run.err;
    EXPECT_TRUE(SameBytes(CliState(), ReadAll(file)));
}

#if !defined(_WIN32)
// A compressed state is saved as a new file that takes the old one's name,
// which a folder with the sticky bit allows only the file's owner: another
// user who may write the file is told so, and the file stays as it was.
TEST_F(CliBackups, AStickyFolderThatKeepsAnotherUsersFileIsSaidSo) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to give the file to another user than the one who saves";
    const std::filesystem::path sticky = dir_.path() / "shared";
    std::filesystem::create_directory(sticky);
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);
    std::filesystem::permissions(sticky, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    const Bytes original = ReadAll(std::filesystem::path(VANTREL_FIXTURES) / "snes9x-standalone.000");
    const auto file = sticky / "game.000";
    WriteAll(file, original);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::others_read | std::filesystem::perms::others_write);
    const std::filesystem::path copies = dir_.path() / "copies";  // the other user's state folder
    std::filesystem::create_directory(copies);
    std::filesystem::permissions(copies, std::filesystem::perms::all);

    RunOptions other{As::Unprivileged, std::nullopt};
    other.environment = {{"XDG_STATE_HOME", copies.string()}};
    const auto run = RunCli({"set", file.string(), "hero.level=50"}, other);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("\"" + file.string() + "\" failed: the folder does not let this user replace the file ("),
              std::string::npos) << run.err;
    EXPECT_NE(run.err.find("run the command on a copy of the file in a folder of your own"), std::string::npos) << run.err;
    EXPECT_TRUE(SameBytes(original, ReadAll(file)));
}
#endif

}  // namespace
}  // namespace vantrel
