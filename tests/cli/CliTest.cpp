// vantrel-cli end to end: the real program on small state files. Every
// check compares whole files, so a byte written where it should not be
// fails the test wherever it lands.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>

#include "CliState.h"
#include "Compressed.h"
#include "RunCli.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

// `bytes` with `changes` put in.
Bytes With(Bytes bytes, const std::map<std::uint32_t, std::uint8_t>& changes) {
    for (const auto& [offset, value] : changes) bytes.at(offset) = value;
    return bytes;
}

std::map<std::uint32_t, std::uint8_t> Consecutive(std::uint32_t offset, std::initializer_list<std::uint8_t> values) {
    std::map<std::uint32_t, std::uint8_t> run;
    for (std::uint8_t v : values) run[offset++] = v;
    return run;
}

class Cli : public ::testing::Test {
protected:
    std::string File(const std::string& name = "game.zs1", const Bytes& bytes = CliState()) {
        return dir_.Write(name, bytes).string();
    }
    TempDir dir_;
};

// ---- show --------------------------------------------------------------

TEST_F(Cli, ShowJsonGivesEveryValueAsShown) {
    const auto run = RunCli({"show", File(), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Bytes b = CliState();
    const std::string girl = "\"girl\": {\"level\": 256, \"hp\": " + std::to_string(b[kGirl + kHP] | b[kGirl + kHP + 1] << 8);
    for (const std::string& part :
         {std::string("{\"hero\": {\"level\": 16, \"hp\": 999, \"max-hp\": "), girl,
          "\"strength\": " + std::to_string(b[kHero + kStrength]) + ", ",
          std::string("\"sprite\": {\"level\": "), std::string("\"hp\": 65535"),
          std::string("\"helmet\": [\"Nothing\", \"Golden Tiara\", \"Faerie Helm\", \"Equipped\", \"Equipped\", "),
          std::string("\"armor\": [\"Nothing\", \"Overalls\", \"Power Suit\", \"Equipped\", \"Equipped\", \"Kung Fu Suit\", "
                      "\"Kung Fu Suit\", \"Equipped\", "),
          std::string("\"accessory\": [\"Nothing\", \"Faerie's Ring\", \"Wristband\", \"Equipped\", \"Equipped\", "
                      "\"Wolf\\u00b4s Band\", "),
          std::string("\"Imp\\u00b4s Ring\"")})
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\nin\n" << run.out;
    // The hero's object holds no MP key: its values carry no nested objects,
    // so it ends at the first closing brace.
    const auto hero = run.out.find("\"hero\": {");
    ASSERT_NE(hero, std::string::npos) << run.out;
    const auto heroEnd = run.out.find('}', hero);
    ASSERT_NE(heroEnd, std::string::npos) << run.out;
    const std::string heroObject = run.out.substr(hero, heroEnd + 1 - hero);
    EXPECT_EQ(heroObject.find("\"mp\""), std::string::npos) << "the Hero has no MP: " << heroObject;
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line";
}

TEST_F(Cli, ShowTableListsValuesAndSlots) {
    const auto run = RunCli({"show", File()});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* line : {"                hero   girl sprite\n", "level             16    256",
                             "mp                 -", "slot  helmet        armor         accessory\n",
                             "6     Rabite Cap    Kung Fu Suit  Wolf\u00B4s Band\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
}

// ---- set ---------------------------------------------------------------

TEST_F(Cli, SetWritesExactlyTheNamedValues) {
    const std::string file = File("slot \u00E4 1.zs1");
    const auto run = RunCli({"set", file, "hero.level=50", "girl.max-hp=300", "armor.2=Overalls"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_TRUE(SameBytes(With(CliState(), {{kHero + kLevel, 49}, {kGirl + kMaxHP, 0x2C}, {kGirl + kMaxHP + 1, 0x01}, {kArmor + 1, 22}}), ReadAll(file)));
}

TEST_F(Cli, SetSlotsByNameAndByPosition) {
    struct Case {
        const char* assignment;
        std::uint32_t offset;
        std::uint8_t value;
    };
    for (const Case& c : {Case{"armor.4=#6", kArmor + 3, 27}, Case{"armor.4=Kung Fu Suit", kArmor + 3, 23},
                          Case{"armor.1=#0", kArmor + 0, 0xFF}, Case{"helmet.1=Nothing", kHelmets, 0xFF},
                          Case{"helmet.11=Faerie Helm", kHelmets + 10, 20},
                          Case{"accessory.3=Imp\u00B4s Ring", kAccessories + 2, 60}, Case{"accessory.11=#20", kAccessories + 10, 62}}) {
        SCOPED_TRACE(c.assignment);
        const std::string file = File();
        const auto run = RunCli({"set", file, c.assignment});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(SameBytes(With(CliState(), {{c.offset, c.value}}), ReadAll(file)));
    }
}

TEST_F(Cli, SetOptionsWriteOnlyTheirOwnBytes) {
    struct Case {
        std::vector<std::string> options;
        std::map<std::uint32_t, std::uint8_t> changes;
    };
    auto merge = [](std::map<std::uint32_t, std::uint8_t> a, const std::map<std::uint32_t, std::uint8_t>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    const std::vector<Case> cases{
        {{"--max-money"}, Consecutive(kMoney, {0x7F, 0x96, 0x98, 0x00})},
        {{"--have-all-items"}, Consecutive(kRing, {0, 1, 2, 3, 4, 5, 10, 38, 39, 40, 41, 0xFF})},
        {{"--weapon", "Sword"}, {{kWeaponRun + 1, 0x08}}},
        {{"--weapon=bow", "--weapon", "Gloves"}, {{kWeaponRun + 5, 0x08}, {kWeaponRun + 0, 0x08}}},
        {{"--all-weapons"}, Consecutive(kWeaponRun, {8, 8, 8, 8, 8, 8, 8, 8})},
        {{"--mana", "3", "--mana=8"}, {{kManaRun + 2, 0x01}, {kManaRun + 7, 0x01}}},
        {{"--all-mana"}, Consecutive(kManaRun, {1, 1, 1, 1, 1, 1, 1, 1})},
        {{"--all-magic", "girl"}, Consecutive(kGirl + kMagic, {0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38})},
        {{"--all-magic=sprite"}, Consecutive(kSprite + kMagic, {7, 7, 7, 7, 7, 7, 7})},
        {{"--all-magic", "Sprite"}, Consecutive(kSprite + kMagic, {7, 7, 7, 7, 7, 7, 7})},
        {{"--max-money", "hero.strength=12"}, merge(Consecutive(kMoney, {0x7F, 0x96, 0x98, 0x00}), {{kHero + kStrength, 12}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options.front());
        const std::string file = File();
        std::vector<std::string> args{"set", file};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto run = RunCli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(SameBytes(With(CliState(), c.changes), ReadAll(file)));
    }
}

TEST_F(Cli, RefusedValueWritesNothingAndNamesEachField) {
    struct Case {
        std::vector<std::string> values;
        std::vector<std::string> named;  // each must appear in the message
    };
    const std::vector<Case> cases{
        {{"hero.strength=300"}, {"hero.strength=300", "0 to 255"}},
        {{"hero.hp=5", "girl.level=abc", "--max-money", "armor.3=Overall", "sprite.defense=", "helmet.2=#21"},
         {"girl.level=abc", "0 to 256", "armor.3=Overall", "Overalls", "sprite.defense=", "0 to 65535", "helmet.2=#21", "#20"}},
        {{"girl.mp=-1", "sprite.evade=2.5"}, {"girl.mp=-1", "sprite.evade=2.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.front());
        const std::string file = File();
        std::vector<std::string> args{"set", file};
        args.insert(args.end(), c.values.begin(), c.values.end());
        const auto run = RunCli(args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        for (const std::string& part : c.named) EXPECT_NE(run.err.find(part), std::string::npos) << part << " in " << run.err;
        EXPECT_NE(run.err.find("game.zs1"), std::string::npos) << run.err;
        EXPECT_TRUE(SameBytes(CliState(), ReadAll(file)));
    }
}

// Word fields take what the window's save takes: numbers rounded half to
// even, negative numbers and numbers past 16 bits by the byte-pair rule.
TEST_F(Cli, WordValuesTakeWhatTheSaveTakes) {
    struct Case {
        const char* value;
        std::uint8_t low, high;
    };
    for (const Case& c : {Case{"999", 0xE7, 0x03}, Case{"2.5", 0x02, 0x00}, Case{"-1", 0xFF, 0xFF}, Case{"65536", 0x00, 0x10}}) {
        SCOPED_TRACE(c.value);
        const std::string file = File();
        const auto run = RunCli({"set", file, std::string("hero.defense=") + c.value});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_TRUE(SameBytes(With(CliState(), {{kHero + kDefense, c.low}, {kHero + kDefense + 1, c.high}}), ReadAll(file)));
    }
}

// ---- file problems -------------------------------------------------------

TEST_F(Cli, FileProblemsExitOneAndChangeNothing) {
    const Bytes shortBytes(kStateSize - 1, 0x5A);
    const std::string shortFile = File("short.zs1", shortBytes);
    std::filesystem::create_directory(dir_.path() / "folder.zs1");
    const std::string missing = (dir_.path() / "missing.zs1").string();
    const std::string missingUnicode = (dir_.path() / "fehlt \u00E4\u00DF.zs1").string();
    const std::string folder = (dir_.path() / "folder.zs1").string();
    struct Case {
        std::vector<std::string> args;
        std::string cause;
    };
    const std::vector<Case> cases{
        {{"show", shortFile}, "too short"},         {{"set", shortFile, "hero.level=5"}, "too short"},
        {{"show", missing}, "no such file"},        {{"set", missing, "--max-money"}, "no such file"},
        {{"diff", missing, shortFile}, "missing.zs1"}, {{"show", folder, "--json"}, "folder"},
        {{"set", folder, "--all-mana"}, "folder"},    {{"set", missingUnicode, "hero.hp=1"}, "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const auto run = RunCli(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(std::filesystem::path(c.args[1]).filename().string()), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
    }
    EXPECT_TRUE(SameBytes(shortBytes, ReadAll(shortFile)));
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(std::filesystem::exists(missingUnicode));
}

TEST_F(Cli, ReadOnlyFileCanBeShownButNotSet) {
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);  // reachable by the other user
    const std::string file = File("readonly.zs1");
    chmod(file.c_str(), 0444);

    const auto shown = RunCli({"show", file, "--json"}, {As::Unprivileged, std::nullopt});
    EXPECT_EQ(shown.status, 0) << shown.err;
    const auto set = RunCli({"set", file, "hero.level=50", "--max-money"}, {As::Unprivileged, std::nullopt});
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.err.find("readonly.zs1"), std::string::npos) << set.err;
    EXPECT_NE(set.err.find("Permission denied"), std::string::npos) << set.err;
    EXPECT_TRUE(SameBytes(CliState(), ReadAll(file)));
}

// A file-size limit below the values' offsets: the write fails with
// EFBIG instead of ending the program, and the file stays as it was.
TEST_F(Cli, FileSizeLimitIsReportedAndChangesNothing) {
    const std::string file = File();
    RunOptions limited;
    limited.fileSizeLimit = kHelmets;  // below every offset set writes
    const auto run = RunCli({"set", file, "--max-money", "hero.level=50", "armor.1=#1"}, limited);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("game.zs1"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("File too large"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("ulimit -f"), std::string::npos) << run.err;
    EXPECT_TRUE(SameBytes(CliState(), ReadAll(file)));
}

// Another program holding the file's lock: set waits for it a while, then
// gives up without writing.
TEST_F(Cli, LockedFileIsRefusedAndLeftAlone) {
    const std::string file = File();
    const int held = open(file.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    const auto run = RunCli({"set", file, "--max-money"});
    close(held);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("another program"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("game.zs1"), std::string::npos) << run.err;
    EXPECT_TRUE(SameBytes(CliState(), ReadAll(file)));
}

// A compressed state is read and written under one lock, whole: what it
// holds changes only where the values lie, and a state with other names
// (hard links) is refused.
TEST_F(Cli, SetOnACompressedStateWritesItWhole) {
    struct Case {
        const char* fixture;
        std::uint32_t workRam;  // in the data the file holds
    };
    for (const Case& c : {Case{"snes9x-standalone.000", 0x10B97}, Case{"retroarch-snes9x.state", 0x10BA7}}) {
        SCOPED_TRACE(c.fixture);
        const Bytes original = ReadAll(std::filesystem::path(VANTREL_FIXTURES) / c.fixture);
        const std::string file = File(c.fixture, original);
        const auto shown = RunCli({"show", file, "--json"});
        EXPECT_EQ(shown.status, 0) << shown.err;
        EXPECT_NE(shown.out.find("\"hero\": {\"level\": 15,"), std::string::npos) << shown.out;

        const auto set = RunCli({"set", file, "hero.level=50"});
        ASSERT_EQ(set.status, 0) << set.err;
        EXPECT_TRUE(SameBytes(With(Inside(original), {{c.workRam + kHero + kLevel - 0xC13, 49}}), Inside(ReadAll(file))));

        const Bytes saved = ReadAll(file);
        const std::string other = (dir_.path() / "other name").string();
        std::filesystem::create_hard_link(file, other);
        const auto linked = RunCli({"set", file, "hero.level=60"});
        EXPECT_EQ(linked.status, 1);
        EXPECT_NE(linked.err.find("2 names (hard links)"), std::string::npos) << linked.err;
        EXPECT_TRUE(SameBytes(saved, ReadAll(file)));
        EXPECT_TRUE(SameBytes(saved, ReadAll(other)));
        std::filesystem::remove(other);
    }
}

// ---- diff --------------------------------------------------------------

TEST_F(Cli, DiffOfAFileWithItselfPrintsNothing) {
    const std::string file = File();
    for (const char* json : {"", "--json"}) {
        std::vector<std::string> args{"diff", file, file};
        if (*json) args.push_back(json);
        const auto run = RunCli(args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, *json ? "{}\n" : "");
        EXPECT_EQ(run.err, "");
    }
}

TEST_F(Cli, DiffListsEachValueThatDiffers) {
    const std::string a = File("a.zs1");
    // The same bytes where the window shows the same value: two slots
    // outside the table, whatever their bytes.
    const std::string b = File("b.zs1", With(CliState(), {{kHero + kLevel, 49}, {kGirl + kMaxHP, 0x2C}, {kGirl + kMaxHP + 1, 0x01},
                                                         {kArmor + 1, 23}, {kArmor + 5, 23}, {kHelmets + 3, 0xFE}}));
    const auto run = RunCli({"diff", a, b});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "hero.level: 16 -> 50\n"
              "girl.max-hp: " + std::to_string(CliState()[kGirl + kMaxHP] | CliState()[kGirl + kMaxHP + 1] << 8) + " -> 300\n"
              "armor.2: Overalls -> Kung Fu Suit\n"
              "armor.6: Kung Fu Suit (#6) -> Kung Fu Suit (#2)\n");
    const auto json = RunCli({"diff", a, b, "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(json.out.rfind("{\"hero.level\": [16, 50], \"girl.max-hp\": ", 0), 0u) << json.out;
    EXPECT_NE(json.out.find("\"armor.2\": [\"Overalls\", \"Kung Fu Suit\"]"), std::string::npos) << json.out;
}

// ---- the command line itself ---------------------------------------------

TEST_F(Cli, UsageErrorsExitTwoAndTouchNothing) {
    const std::string file = File();
    const std::vector<std::vector<std::string>> cases{
        {},
        {"frobnicate", file},
        {"--max-money"},
        {"show"},
        {"show", file, file},
        {"show", ""},
        {"show", file, "--max-money"},
        {"diff", file},
        {"set", file},
        {"set", file, "hero.levl=5"},
        {"set", file, "hero.mp=5"},
        {"set", file, "level=5"},
        {"set", file, "helmet.12=#0"},
        {"set", file, "helmet.0=#0"},
        {"set", file, "hero.level"},
        {"set", file, "hero.level=1", "hero.level=2"},
        {"set", file, "--mana", "9"},
        {"set", file, "--mana", "0"},
        {"set", file, "--mana"},
        {"set", file, "--weapon", "Sling"},
        {"set", file, "--all-magic", "hero"},
        {"set", file, "--json", "--max-money"},
        {"help", "frobnicate"},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const auto& a : args) line += a + " ";
        SCOPED_TRACE(line);
        const auto run = RunCli(args);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("Usage: vantrel-cli"), std::string::npos) << run.err;
    }
    EXPECT_TRUE(SameBytes(CliState(), ReadAll(file)));
}

TEST_F(Cli, HelpAndVersion) {
    struct Case {
        std::vector<std::string> args;
        std::string starts;
    };
    for (const Case& c : {Case{{"--help"}, "Usage: vantrel-cli show FILE"}, Case{{"-h"}, "Usage: vantrel-cli show FILE"},
                          Case{{"help"}, "Usage: vantrel-cli show FILE"}, Case{{"show", "--help"}, "Usage: vantrel-cli show FILE [--json]\n"},
                          Case{{"diff", "-h"}, "Usage: vantrel-cli diff A B"}, Case{{"help", "set"}, "Usage: vantrel-cli set FILE"},
                          Case{{"set", "x", "hero.level=abc", "--help"}, "Usage: vantrel-cli set FILE"},
                          Case{{"--version"}, "vantrel-cli " VANTREL_VERSION "\n"}}) {
        SCOPED_TRACE(c.args.front());
        const auto run = RunCli(c.args);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out.substr(0, c.starts.size()), c.starts);
        EXPECT_EQ(run.err, "");
    }
    // The names and choices in set's help come from the tables.
    const auto set = RunCli({"set", "--help"});
    for (const char* part : {"magic-defense", "Boomerang", "Javelin", "1 to 8", "girl or sprite", "#0"})
        EXPECT_NE(set.out.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace vantrel
