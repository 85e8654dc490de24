// The copies a save keeps of a state before it changes it: made first, or
// nothing is written; the newest kept within the limits; put back whole.
#include <gtest/gtest.h>

#include <cstdlib>

#include "Backups.h"
#include "Compressed.h"
#include "StateCodec.h"
#include "StateFixture.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;
using std::chrono::system_clock;

const std::filesystem::path kFixtures = VANTREL_FIXTURES;

// A clock that moves a second at each reading, from a fixed time.
struct Ticking {
    system_clock::time_point at = system_clock::time_point(std::chrono::seconds(1'800'000'000));
    system_clock::time_point operator()() { return at += std::chrono::seconds(1); }
};

// Sets the Hero's strength: a save that changes one byte, or none when
// the file holds it already.
Result<Saved> SetStrength(const std::filesystem::path& file, const std::string& strength, const BackupFolder& backups) {
    EditorFields fields;
    fields.txtStr[0] = strength;
    FieldSelection what;
    what.fields = {TextFieldRef{5, 0}};
    return SaveState(file, fields, what, nullptr, {}, &backups);
}

struct State {
    const char* name;
    const char* file;  // a fixture, or none for a ZSNES state of the pattern
};

void PrintTo(const State& state, std::ostream* out) { *out << state.name; }

class Backups : public ::testing::TestWithParam<State> {
protected:
    Bytes Original() const {
        return GetParam().file ? ReadAll(kFixtures / GetParam().file) : PatternState();
    }
};

TEST_P(Backups, ASaveThatChangesAByteKeepsTheFileAsItWasFirst) {
    TempDir dir;
    const Bytes original = Original();
    const auto file = dir.Write("game.state", original);
    const BackupFolder backups(dir.path() / "backups", Ticking{});

    ASSERT_TRUE(SetStrength(file, "77", backups).ok());
    const auto kept = backups.Of(file);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(SameBytes(original, ReadAll(kept[0].path)));
    EXPECT_EQ(kept[0].size, original.size());

    // The same value again changes nothing: no copy of it.
    ASSERT_TRUE(SetStrength(file, "77", backups).ok());
    EXPECT_EQ(backups.Of(file).size(), 1u);

    // Put back, whole, after a copy of what it replaces.
    const Bytes edited = ReadAll(file);
    ASSERT_TRUE(statefile::RestoreState(file, kept[0].path, backups).ok());
    EXPECT_TRUE(SameBytes(original, ReadAll(file)));
    const auto after = backups.Of(file);
    ASSERT_EQ(after.size(), 2u);
    EXPECT_TRUE(SameBytes(edited, ReadAll(after[0].path)));  // the newest first
}

TEST_P(Backups, ACopyThatCannotBeMadeStopsTheSave) {
    TempDir dir;
    const Bytes original = Original();
    const auto file = dir.Write("game.state", original);
    const auto notAFolder = dir.Write("backups", Bytes{1});
    const BackupFolder backups(notAFolder / "inside", Ticking{});
    const auto saved = SetStrength(file, "77", backups);
    ASSERT_TRUE(saved.failed());
    EXPECT_EQ(saved.error().kind, ErrorKind::BackupFailed);
    EXPECT_EQ(saved.error().backups, notAFolder / "inside");
    EXPECT_TRUE(SameBytes(original, ReadAll(file)));
}

const State kStates[] = {{"InPlace", nullptr}, {"WrittenWhole", "snes9x-standalone.000"}};
INSTANTIATE_TEST_SUITE_P(Kinds, Backups, ::testing::ValuesIn(kStates),
                         [](const ::testing::TestParamInfo<State>& info) { return std::string(info.param.name); });

TEST(BackupLimits, TheNewestOfEachStateAndAllWithinTheirSizeAreKept) {
    TempDir dir;
    const auto one = dir.Write("one.zst", PatternState());
    std::filesystem::create_directory(dir.path() / "elsewhere");
    const auto two = dir.Write("elsewhere/one.zst", PatternState());  // the same name, another state

    // Three of each at most; all of them together in five states' room.
    const BackupFolder backups(dir.path() / "backups", Ticking{}, 3, 5 * PatternState().size());
    for (int k = 0; k < 5; ++k) ASSERT_TRUE(SetStrength(one, std::to_string(10 + k), backups).ok());
    const auto ofOne = backups.Of(one);
    ASSERT_EQ(ofOne.size(), 3u);
    EXPECT_GT(ofOne[0].taken, ofOne[1].taken);
    EXPECT_EQ(ReadAll(ofOne[0].path)[kHero + kStrength], 13);  // before the last save, which wrote 14
    EXPECT_TRUE(backups.Of(two).empty());

    for (int k = 0; k < 3; ++k) ASSERT_TRUE(SetStrength(two, std::to_string(20 + k), backups).ok());
    // Six copies do not fit in five: the oldest of all goes.
    EXPECT_EQ(backups.Of(two).size(), 3u);
    EXPECT_EQ(backups.Of(one).size(), 2u);
    EXPECT_EQ(backups.Of(one).back().taken, ofOne[1].taken);
}

#if !defined(_WIN32)  // setenv, and the XDG folders
TEST(BackupLimits, TheFolderIsTheUsersStateFolder) {
    const char* saved = std::getenv("XDG_STATE_HOME");
    const std::string before = saved ? saved : "";
    ::setenv("XDG_STATE_HOME", "/somewhere/state", 1);
    EXPECT_EQ(BackupFolder::Default(), std::filesystem::path("/somewhere/state/vantrel/backups"));
    ::unsetenv("XDG_STATE_HOME");
    EXPECT_EQ(BackupFolder::Default(), std::filesystem::path(std::getenv("HOME")) / ".local/state/vantrel/backups");
    if (saved) ::setenv("XDG_STATE_HOME", before.c_str(), 1);
}
#endif

}  // namespace
}  // namespace vantrel
