// vantrel-cli end to end: the real program on small state files. Every
// check compares whole files, so a byte written where it should not be
// fails the test wherever it lands.
#include <gtest/gtest.h>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <map>
#include <optional>
#include <system_error>

#include "CliState.h"
#include "Containers.h"
#include "Compressed.h"
#include "RunCli.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

// `bytes` with `changes` put in.
Bytes With(Bytes bytes, const std::map<std::uint32_t, std::uint8_t>& changes) {
    // at() throws for an offset past the end, so a wrong offset stops the test instead of writing
    // outside the data. The bytes come in by value, so the caller's state stays as it was.
    for (const auto& [offset, value] : changes) bytes.at(offset) = value;
    return bytes;
}

// Maps a run of values to offsets counting up from the first, in the form With takes:
// Consecutive(kMoney, {0x7F, 0x96, 0x98, 0x00}) puts 0x7F at kMoney, 0x96 at kMoney + 1 and so on.
std::map<std::uint32_t, std::uint8_t> Consecutive(std::uint32_t offset, std::initializer_list<std::uint8_t> values) {
    std::map<std::uint32_t, std::uint8_t> run;
    for (std::uint8_t v : values) run[offset++] = v;
    return run;
}

#if defined(_WIN32)
// A handle another program keeps on a file, letting others only read it:
// no one else may open it for writing while it is held.
class HeldForReading {
public:
    // OPEN_EXISTING needs the file to be there already. Sharing for reading alone makes an open
    // that asks for write access fail for as long as this handle lives.
    explicit HeldForReading(const std::string& file)
        : handle_(::CreateFileW(std::filesystem::path(file).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
        // googletest's fatal ASSERT macros cannot be used in a constructor, so a failed open is
        // recorded here and the test runs on.
        EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << ::GetLastError();
    }
    // A holder declared inside a test goes out of scope before the fixture does, so the file is
    // free again when the folder is removed.
    ~HeldForReading() { ::CloseHandle(handle_); }
    HeldForReading(const HeldForReading&) = delete;
    HeldForReading& operator=(const HeldForReading&) = delete;

private:
    HANDLE handle_;
};
#endif

// googletest builds a new fixture for each test, so tests share no files. Within one test, File()
// under the same name writes the state afresh, which is how the loops below start each case from
// unchanged bytes; a test that needs two files at once gives them two names.
class Cli : public ::testing::Test {
protected:
    // A file of that UTF-8 name in the test's folder, as the program is given it.
    std::string File(const std::string& name = "game.zs1", const Bytes& bytes = CliState()) {
        // On Windows a path built straight from a std::string is read in the system's code page,
        // so the name goes through Path on the way in and Utf8 on the way out; otherwise a letter
        // outside ASCII could change there.
        const std::filesystem::path file = dir_.path() / Path(name);
        WriteAll(file, bytes);
        return Utf8(file);
    }
    TempDir dir_;
};

// ---- show --------------------------------------------------------------

TEST_F(Cli, ShowJsonGivesEveryValueAsShown) {
    const auto run = RunCli({"show", File(), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const Bytes b = CliState();
    // HP is two bytes, the low one first, so 0x2C and 0x01 would be 300; it is read from the state
    // because the pattern sets it. The level byte is 0xFF and shows as 256, one more than stored.
    const std::string girl = "\"girl\": {\"level\": 256, \"hp\": " + std::to_string(b[kGirl + kHP] | b[kGirl + kHP + 1] << 8);
    // The equipment follows CliState's bytes in slot order. Helmets 0, 7 and 20 have names, 21 and
    // 0xFF do not and show as "Equipped". Armor has names from 21 to 40, accessories from 42 to
    // 62. U+00B4 is expected as a JSON escape, hence the doubled backslash.
    for (const std::string& part :
         {std::string("{\"format\": \"zsnes\", \"hero\": {\"level\": 16, \"hp\": 999, \"max-hp\": "), girl,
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
    // substr throws when it starts at npos, so this check and the one on the closing brace are
    // fatal.
    ASSERT_NE(hero, std::string::npos) << run.out;
    const auto heroEnd = run.out.find('}', hero);
    ASSERT_NE(heroEnd, std::string::npos) << run.out;
    const std::string heroObject = run.out.substr(hero, heroEnd + 1 - hero);
    EXPECT_EQ(heroObject.find("\"mp\""), std::string::npos) << "the Hero has no MP: " << heroObject;
    // back() needs a string that is not empty, which the fatal checks above have shown. With the
    // next check, the first line feed is also the last character.
    EXPECT_EQ(run.out.back(), '\n');
    EXPECT_EQ(run.out.find('\n'), run.out.size() - 1) << "one line";
}

// The parts hold their padding, so a changed column width fails here as a changed value does. Row
// 6 comes from helmet byte 3, armor 27 and accessory 47, the sixth of each list in CliState.
TEST_F(Cli, ShowTableListsValuesAndSlots) {
    const auto run = RunCli({"show", File()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("format: ZSNES\n\n", 0), 0u) << run.out;
    for (const char* line : {"                hero   girl sprite\n", "level             16    256",
                             "mp                 -", "slot  helmet        armor         accessory\n",
                             "6     Rabite Cap    Kung Fu Suit  Wolf\u00B4s Band\n"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\nin\n" << run.out;
}

// States written by the real emulators from one work-RAM image: show names
// each one's layers, outermost first, in the table's first line and in the
// JSON's "format", and reads the same hero level through every one.
TEST_F(Cli, ShowNamesTheFormatOfEachEmulatorsState) {
    struct Case {
        const char* file;
        const char* key;
        const char* name;
    };
    for (const Case& c : {Case{"snes9x-v12.state", "snes9x", "Snes9x"},
                          Case{"snes9x-1.63-v14.state", "snes9x", "Snes9x"},
                          Case{"bsnes-mercury-accuracy-sram8.state", "bsnes", "bsnes"},
                          Case{"retroarch-snes9x-raw.state1", "retroarch/snes9x", "RetroArch > Snes9x"},
                          Case{"retroarch-bsnes-mercury-balanced-raw.state1", "retroarch/bsnes", "RetroArch > bsnes"},
                          Case{"zsnes-layout-built.zst", "zsnes", "ZSNES"},
                          Case{"bsnes115-libretro-sram8.state", "bsnes115", "bsnes 115"},
                          Case{"bsnes-hd-libretro.state", "bsnes115", "bsnes 115"},
                          Case{"bsnes115-standalone-layout.bst", "bst/bsnes115", "bsnes slot > bsnes 115"},
                          Case{"mesen2-2.1.1.mss", "mesen2", "Mesen2"},
                          Case{"retroarch-mesen-s.state", "rzip/retroarch/mesen-s", "RetroArch rzip > RetroArch > Mesen-S"},
                          Case{"snes9x2005-plus-libretro.state", "snes9x2005", "snes9x2005"},
                          Case{"snes9x2010-libretro.state", "snes9x", "Snes9x"}}) {
        SCOPED_TRACE(c.file);
        const std::string file = std::string(VANTREL_FIXTURES) + "/" + c.file;
        const auto table = RunCli({"show", file});
        ASSERT_EQ(table.status, 0) << table.err;
        // Compares the first line whole, so a state taken for plain Snes9x where RetroArch >
        // Snes9x is expected fails.
        EXPECT_EQ(table.out.substr(0, table.out.find('\n')), std::string("format: ") + c.name);
        EXPECT_NE(table.out.find("\nlevel             15 "), std::string::npos) << table.out;
        const auto json = RunCli({"show", file, "--json"});
        ASSERT_EQ(json.status, 0) << json.err;
        // The quote after the key keeps snes9x from matching snes9x2005.
        EXPECT_EQ(json.out.rfind(std::string("{\"format\": \"") + c.key + "\", \"hero\": {\"level\": 15, ", 0), 0u)
            << json.out;
    }
}

// What the window's check boxes write, read from the file: values where
// the tables name the bytes, the bytes themselves where they do not; and
// diff lists a run that differs, such as one set has written.
TEST_F(Cli, ShowAndDiffListWhatTheBoxesCover) {
    Bytes bytes = CliState();
    auto put = [&](std::uint32_t at, std::initializer_list<std::uint8_t> values) {
        for (const std::uint8_t v : values) bytes.at(at++) = v;
    };
    put(kMoney, {0x39, 0x30, 0x00, 0x00});  // 12345
    // Of the twelve places, 0 and 1 have names, 0x2A has none and is shown raw, and 0xFF is empty.
    // The table leaves empty places out, while the JSON keeps them as null, so an item's index
    // there is its place in the run.
    put(kRing, {0, 1, 0xFF, 0x2A, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    // 0x08 counts as having the weapon and 0x00 as lacking it; another byte, such as 0x03, is
    // shown raw beside the name.
    put(kWeaponRun, {0x08, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00});
    put(kManaRun, {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00});
    // Seven bytes of 0x38 are what --all-magic girl writes, so the girl shows "all". For the
    // sprite it writes 7s, so zeros are listed byte by byte in the table and give false in the
    // JSON.
    put(kGirl + kMagic, {0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38});
    put(kSprite + kMagic, {0, 0, 0, 0, 0, 0, 0});
    const std::string file = File("boxes.zs1", bytes);

    const auto table = RunCli({"show", file});
    ASSERT_EQ(table.status, 0) << table.err;
    EXPECT_NE(table.out.find("\nwhat the window's check boxes write, as the file holds it now:\n"
                             "money         12345\n"
                             "item-ring     Candy, Chocolate, 0x2A\n"
                             "weapons       Gloves, Spear (0x03)\n"
                             "mana          Mana Power 3\n"
                             "magic.girl    all\n"
                             "magic.sprite  0x00 0x00 0x00 0x00 0x00 0x00 0x00\n"),
              std::string::npos) << table.out;

    const auto json = RunCli({"show", file, "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find(", \"boxes\": {\"money\": 12345, \"item-ring\": [\"Candy\", \"Chocolate\", null, \"0x2A\", null, "
                            "null, null, null, null, null, null, null], \"weapons\": {\"Gloves\": true, \"Sword\": false, "
                            "\"Axe\": false, \"Spear\": \"0x03\", "),
              std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"Mana Power 3\": true, "), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"magic\": {\"girl\": true, \"sprite\": false}}}\n"), std::string::npos) << json.out;

    const std::string before = File("before.zs1", bytes);
    ASSERT_EQ(RunCli({"set", file, "--max-money", "--weapon", "Sword"}).status, 0);
    const auto diff = RunCli({"diff", before, file});
    EXPECT_EQ(diff.status, 1) << diff.err;
    // Sword stands between Gloves and Spear because weapons are listed in the order of their
    // bytes. The Spear keeps its 0x03, as --weapon Sword writes one byte.
    EXPECT_EQ(diff.out, "money: 12345 -> 9999999\nweapons: Gloves, Spear (0x03) -> Gloves, Sword, Spear (0x03)\n");
}

// ---- set ---------------------------------------------------------------

TEST_F(Cli, SetWritesExactlyTheNamedValues) {
    // The space and the umlaut test that the name reaches the program in one piece and is opened
    // as UTF-8.
    const std::string file = File("slot \u00E4 1.zs1");
    const auto run = RunCli({"set", file, "hero.level=50", "girl.max-hp=300", "armor.2=Overalls"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    // Level 50 is stored as 49, one less. 300 is 0x012C, so 0x2C goes first and 0x01 after it.
    // Slots count from 1, so armor.2 is at kArmor + 1, and Overalls is byte 22.
    EXPECT_TRUE(SameBytes(With(CliState(), {{kHero + kLevel, 49}, {kGirl + kMaxHP, 0x2C}, {kGirl + kMaxHP + 1, 0x01}, {kArmor + 1, 22}}), ReadAll(Path(file))));
}

TEST_F(Cli, SetSlotsByNameAndByPosition) {
    struct Case {
        const char* assignment;
        std::uint32_t offset;
        std::uint8_t value;
    };
    // #n is a position in the slot's own table: armor starts at 21, so #6 is 27, and accessories
    // at 42, so #20 is 62. Nothing, which is #0, is stored as 0xFF. "Kung Fu Suit" stands in the
    // armor table twice; the name gives 23, so 27 has to be asked for as #6.
    for (const Case& c : {Case{"armor.4=#6", kArmor + 3, 27}, Case{"armor.4=Kung Fu Suit", kArmor + 3, 23},
                          Case{"armor.1=#0", kArmor + 0, 0xFF}, Case{"helmet.1=Nothing", kHelmets, 0xFF},
                          Case{"helmet.11=Faerie Helm", kHelmets + 10, 20},
                          Case{"accessory.3=Imp\u00B4s Ring", kAccessories + 2, 60}, Case{"accessory.11=#20", kAccessories + 10, 62},
                          // Names in any letter case, a plain apostrophe for U+00B4 and the other way round.
                          Case{"accessory.1=wolf's band", kAccessories, 47}, Case{"accessory.4=WOLF\u00B4S BAND", kAccessories + 3, 47},
                          Case{"accessory.5=faerie\u00B4s ring", kAccessories + 4, 43}, Case{"accessory.6=dragon RING", kAccessories + 5, 58},
                          Case{"armor.8=kung fu suit", kArmor + 7, 23}, Case{"helmet.5=GOLDEN TIARA", kHelmets + 4, 7}}) {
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
    // insert keeps the value already in a when both maps hold an offset, so this suits changes
    // that do not overlap, such as money and strength.
    auto merge = [](std::map<std::uint32_t, std::uint8_t> a, const std::map<std::uint32_t, std::uint8_t>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    // 9999999 is 0x98967F, stored low byte first. A single --weapon or --mana writes its own byte
    // and leaves the rest of its run: mana 3 is the third byte, at kManaRun + 2. A value follows
    // its option after a space or an equals sign, and its letter case does not matter, as bow and
    // Sprite show.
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

// One refused value keeps the good ones of the same command out too, and the message must name
// each bad one, not just the first.
TEST_F(Cli, RefusedValueWritesNothingAndNamesEachField) {
    struct Case {
        std::vector<std::string> values;
        std::vector<std::string> named;  // each must appear in the message
    };
    // In the second case hero.hp=5 and --max-money are good and still must not land. "Overalls"
    // and "#20" are not in what was typed, so they have to come from the advice in the message.
    // The last case shows how exact names are: a missing apostrophe, a backtick and a double space
    // are refused.
    const std::vector<Case> cases{
        {{"hero.strength=300"}, {"hero.strength=300", "0 to 255"}},
        {{"hero.hp=5", "girl.level=abc", "--max-money", "armor.3=Overall", "sprite.defense=", "helmet.2=#21"},
         {"girl.level=abc", "1 to 256", "armor.3=Overall", "Overalls", "sprite.defense=", "0 to 65535", "helmet.2=#21", "#20"}},
        {{"girl.mp=-1", "sprite.evade=2.5"}, {"girl.mp=-1", "sprite.evade=2.5"}},
        {{"accessory.1=Wolfs Band", "accessory.2=Wolf`s Band", "armor.5=Kung  Fu Suit"},
         {"accessory.1=Wolfs Band", "accessory.2=Wolf`s Band", "armor.5=Kung  Fu Suit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.values.front());
        const std::string file = File();
        std::vector<std::string> args{"set", file};
        args.insert(args.end(), c.values.begin(), c.values.end());
        const auto run = RunCli(args);
        // Status 1 is for a value or a file that is refused; a command line that is wrong in
        // itself, such as one with an unknown field, gives 2.
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        for (const std::string& part : c.named) EXPECT_NE(run.err.find(part), std::string::npos) << part << " in " << run.err;
        EXPECT_NE(run.err.find("game.zs1"), std::string::npos) << run.err;
        EXPECT_TRUE(SameBytes(CliState(), ReadAll(file)));
    }
}

// A value longer than a message should repeat is quoted cut short, on a
// character boundary, with its length; one of kLongText characters is
// repeated whole.
TEST_F(Cli, LongValuesAreQuotedCutShort) {
    const std::string file = File();
    auto times = [](std::string_view text, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += text;
        return out;
    };
    struct Case {
        std::vector<std::string> args;
        std::string typed;  // as the user gave it
        int status;
        std::string length;  // "(N characters)", or empty when repeated whole
    };
    // The leading x puts each umlaut at an odd byte offset, so a cut after an even number of bytes
    // would split one. That text has 61 characters in 121 bytes and must be cut; exact has 60 and
    // must not.
    const std::string long300 = times("a", 300), umlauts = "x" + times("\u00E4", 60), exact = times("b", 60);
    // A refused value of a known field gives status 1. An unknown weapon or field name is a usage
    // error, 2, and is cut short in the same way.
    const std::vector<Case> cases{
        {{"set", file, "armor.2=" + long300}, long300, 1, "(300 characters): give an item"},
        {{"set", file, "hero.level=" + umlauts}, umlauts, 1, "(61 characters): give a whole number"},
        {{"set", file, "girl.hp=" + exact}, exact, 1, ""},
        {{"set", file, "--weapon", times("x", 70)}, times("x", 70), 2, "(70 characters)\n"},
        {{"set", file, times("y", 300) + "=1"}, times("y", 300), 2, "(300 characters)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[2].substr(0, 12));
        const auto run = RunCli(c.args);
        EXPECT_EQ(run.status, c.status);
        if (c.length.empty()) {
            EXPECT_NE(run.err.find(c.typed + ": give"), std::string::npos) << run.err;
            continue;
        }
        EXPECT_EQ(run.err.find(c.typed), std::string::npos) << run.err;
        // The shortened text ends in an ellipsis, the closing quote and the length. Its opening
        // quote is the nearest one before that, which works because none of the typed texts holds
        // a quote.
        const auto end = run.err.find("\u2026\" " + c.length);
        ASSERT_NE(end, std::string::npos) << run.err;
        const auto start = run.err.rfind('"', end);
        ASSERT_NE(start, std::string::npos) << run.err;
        const std::string shown = run.err.substr(start + 1, end - start - 1);
        // An empty text is a prefix of any other, so without this check the next one would pass
        // for a message that shows nothing.
        EXPECT_FALSE(shown.empty());
        EXPECT_TRUE(c.typed.starts_with(shown)) << shown;
        // Looks at the first byte left out. In UTF-8 a byte of the form 10xxxxxx continues a
        // character, so one here means the cut fell inside it. After an x and one umlaut, three
        // bytes, the next byte is 0xC3, which starts a letter.
        EXPECT_NE(static_cast<unsigned char>(c.typed[shown.size()]) & 0xC0, 0x80) << "cut inside a character: " << shown;
    }
    EXPECT_TRUE(SameBytes(CliState(), ReadAll(file)));
}

// Numbers are plain digits within the range each field stores as itself;
// anything else, which the window's save would store as some other number,
// is refused with that range, and the file keeps its bytes.
TEST_F(Cli, NumbersOutsideTheirRangeAreRefused) {
    using Changes = std::map<std::uint32_t, std::uint8_t>;
    struct Case {
        std::string assignment;
        std::optional<Changes> stored;  // none: refused
        std::string range;              // what the refusal gives
    };
    const std::string words = "0 to 65535", bytes = "0 to 255", levels = "1 to 256";
    // Levels are stored one lower, so 1 to 256 fits a byte as 0 to 255 and level 0 has no byte. A
    // leading zero does not mean octal: 0300 is 300, 0x012C. Thirty nines are more than 64 bits
    // hold, so a reader that let the number wrap would store some other one. Signs are refused
    // even where the value would fit, as in +5 and -0.
    const std::vector<Case> cases{
        {"hero.hp=65535", Changes{{kHero + kHP, 0xFF}, {kHero + kHP + 1, 0xFF}}, ""},
        {"hero.hp=0", Changes{{kHero + kHP, 0x00}, {kHero + kHP + 1, 0x00}}, ""},
        {"sprite.defense=0300", Changes{{kSprite + kDefense, 0x2C}, {kSprite + kDefense + 1, 0x01}}, ""},
        {"hero.level=1", Changes{{kHero + kLevel, 0}}, ""},
        {"hero.level=256", Changes{{kHero + kLevel, 255}}, ""},
        {"girl.mp=255", Changes{{kGirl + kMP, 255}}, ""},
        {"hero.strength=0", Changes{{kHero + kStrength, 0}}, ""},
        {"hero.hp=70000", std::nullopt, words},
        {"hero.hp=65536", std::nullopt, words},
        {"hero.hp=-1", std::nullopt, words},
        {"hero.hp=3.5", std::nullopt, words},
        {"hero.hp=+5", std::nullopt, words},
        {"hero.hp= 5", std::nullopt, words},
        {"hero.hp=5 ", std::nullopt, words},
        {"hero.hp=", std::nullopt, words},
        {"hero.hp=0x10", std::nullopt, words},
        {"girl.max-hp=" + std::string(30, '9'), std::nullopt, words},
        {"hero.level=0", std::nullopt, levels},
        {"hero.level=257", std::nullopt, levels},
        {"hero.strength=256", std::nullopt, bytes},
        {"girl.mp=-0", std::nullopt, bytes},
        {"sprite.max-mp=1e2", std::nullopt, bytes},
        {"sprite.evade=\u0663", std::nullopt, bytes},  // a digit of another script
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.assignment);
        const std::string file = File();
        const auto run = RunCli({"set", file, c.assignment});
        if (c.stored) {
            EXPECT_EQ(run.status, 0) << run.err;
            EXPECT_TRUE(SameBytes(With(CliState(), *c.stored), ReadAll(file)));
        } else {
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find(c.assignment + ": give a whole number from " + c.range + "\n"), std::string::npos) << run.err;
            EXPECT_TRUE(SameBytes(CliState(), ReadAll(file)));
        }
    }
}

// set --dry-run checks as set does and prints what set would change, as
// diff prints it, without opening the file for writing: a file it may
// only read (on Windows, one another program lets others only read) keeps
// its bytes and its modification time.
TEST_F(Cli, DryRunPrintsTheChangesAndWritesNothing) {
#if defined(_WIN32)
    const std::string file = File("readonly.zs1");
    // About ten years back, so that a write, which sets the present time, cannot leave the time
    // unchanged.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) - std::chrono::hours(24 * 3650));
    auto modified = [&] { return std::filesystem::last_write_time(file); };
    // Has to come after the change of time, which needs write access to the file. From here on the
    // file can be read but not opened for writing.
    const HeldForReading held(file);
    const RunOptions unprivileged{};
#else
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);  // reachable by the other user
    const std::string file = File("readonly.zs1");
    // Access and modification time, in seconds since 1970; a time long past shows a write even
    // where the file system keeps coarse times.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), old, 0), 0);
    // Mode 0444 would not hold root back, so the program is run below as an unprivileged user.
    chmod(file.c_str(), 0444);
    auto modified = [&] {
        struct stat st {};
        stat(file.c_str(), &st);
        return std::pair(st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    };
    const RunOptions unprivileged{As::Unprivileged, std::nullopt};
#endif
    const auto before = modified();

    // hero.level=050 is 50 in decimal. hero.hp=999 is what CliState already holds, so it must give
    // no line. armor.6 goes from byte 27 to 23, two entries of one name, so the line gives their
    // positions.
    const std::vector<std::string> values{"hero.level=050", "hero.hp=999", "armor.6=#2", "accessory.1=wolf's band"};
    std::vector<std::string> args{"set", file, "--dry-run"};
    args.insert(args.end(), values.begin(), values.end());
    for (const char* option : {"--max-money", "--weapon", "sword", "--all-magic=Girl"}) args.push_back(option);
    const auto run = RunCli(args, unprivileged);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::string changes =
        "hero.level: 16 -> 50\n"
        "armor.6: Kung Fu Suit (#6) -> Kung Fu Suit (#2)\n"
        "accessory.1: Nothing -> Wolf\u00B4s Band\n";
    // The box options come after the single values, without old and new contents. sword and Girl
    // come back as Sword and girl, whatever case was typed.
    EXPECT_EQ(run.out, changes + "--max-money: would be written\n--weapon Sword: would be written\n--all-magic girl: would be written\n");

    // What it printed is what set then changes.
    const std::string copy = File("copy.zs1");
    // The box options are left out here, as diff would list what they change too, while changes
    // holds just the single values.
    std::vector<std::string> set{"set", copy};
    set.insert(set.end(), values.begin(), values.end());
    ASSERT_EQ(RunCli(set).status, 0);
    EXPECT_EQ(RunCli({"diff", File("original.zs1"), copy}).out, changes);

    // Refused values and file problems as set has them, and no output.
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    for (const Case& c : {Case{{"set", file, "--dry-run", "hero.level=0"}, "hero.level=0: give a whole number from 1 to 256"},
                          Case{{"set", file, "armor.2=Overall", "--dry-run", "--max-money"}, "armor.2=Overall: give an item"},
                          Case{{"set", (dir_.path() / "missing.zs1").string(), "--dry-run", "--max-money"}, "no such file"}}) {
        SCOPED_TRACE(c.err);
        const auto refused = RunCli(c.args, unprivileged);
        EXPECT_EQ(refused.status, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find(c.err), std::string::npos) << refused.err;
    }
    // Checked after the refused runs as well, two of which name this same file, so these checks
    // cover them along with the first run.
    EXPECT_TRUE(SameBytes(CliState(), ReadAll(file)));
    EXPECT_EQ(modified(), before);
}

// ---- file problems -------------------------------------------------------

TEST_F(Cli, FileProblemsExitOneAndChangeNothing) {
    // 61922 - 1 = 61921 bytes, the largest size that is still too small to be a state.
    const Bytes shortBytes(kStateSize - 1, 0x5A);
    const std::string shortFile = File("short.zs1", shortBytes);
    std::filesystem::create_directory(dir_.path() / "folder.zs1");
    const std::string missing = (dir_.path() / "missing.zs1").string();
    const std::string missingUnicode = Utf8(dir_.path() / Path("fehlt \u00E4\u00DF.zs1"));
    const std::string folder = (dir_.path() / "folder.zs1").string();
    struct Case {
        std::vector<std::string> args;
        std::string cause;
    };
    const std::vector<Case> cases{
        {{"show", shortFile}, "is not a save state this program knows: it holds 61921 bytes, and the smallest "
                              "state this program reads, a ZSNES state, holds 61922 bytes. It cannot be read."},
        {{"set", shortFile, "hero.level=5"}, "is not a save state this program knows: it holds 61921 bytes"},
        {{"show", missing}, "no such file"},        {{"set", missing, "--max-money"}, "no such file"},
        {{"show", folder, "--json"}, "folder"},
        {{"set", folder, "--all-mana"}, "folder"},    {{"set", missingUnicode, "hero.hp=1"}, "no such file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        const auto run = RunCli(c.args);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find(Utf8(Path(c.args[1]).filename())), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.cause), std::string::npos) << run.err;
    }
    EXPECT_TRUE(SameBytes(shortBytes, ReadAll(shortFile)));
    // set must not create the file it did not find, as an open with a create flag would.
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(std::filesystem::exists(Path(missingUnicode)));
}

// Files that plainly are of another kind, or begin as a known format of a
// version it does not know: a few bytes of each kind's start, padded with
// zeros to the size of a ZSNES state, which show and set refuse by name,
// never taking them for a ZSNES state.
TEST_F(Cli, FilesOfOtherKindsAreRefusedAndKeptAsTheyAre) {
    struct Case {
        const char* name;
        std::string start;
        std::string said;
    };
    using namespace std::string_literals;
    // The s suffix makes strings that keep their zero bytes; a plain literal would be cut at the
    // first one. "ELF" and "7zXZ" are written apart from the byte before them because a hex escape
    // takes in the hex digits that follow, and E and 7 are such digits. The gzip start gives
    // method 9, where deflate is 8.
    const std::vector<Case> cases{
        {"x.png", "\x89PNG\r\n\x1A\n"s, "looks like a PNG image, not a save state"},
        {"x.jpg", "\xFF\xD8\xFF\xE0"s, "looks like a JPEG image"},
        {"x.pdf", "%PDF-1.7"s, "looks like a PDF document"},
        {"x.elf", "\x7F" "ELF\x02\x01"s, "looks like a program (ELF)"},
        {"x.db", "SQLite format 3\0"s, "looks like an SQLite database"},
        {"x.zst", "\x28\xB5\x2F\xFD"s, "looks like a Zstandard file"},
        {"x.xz", "\xFD" "7zXZ\0"s, "looks like an xz file"},
        {"x.bz2", "BZh91AY"s, "looks like a bzip2 file"},
        {"x.7z", "7z\xBC\xAF\x27\x1C"s, "looks like a 7z archive"},
        {"x.zip", "PK\x05\x06"s, "looks like a ZIP archive"},
        {"x.state", "BST1\x01v146"s, "looks like an ares state"},
        {"x.000", "\x1F\x8B\x09\0\0\0\0\0\0\x03"s, "has the header of a gzip file, but it is compressed by method 9"},
        {"x.state1", "#RZIPv\x02#"s, "has the header of a RetroArch rzip file, but it has format version 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // At the full size of a ZSNES state the length gives no reason to refuse the file, so the
        // refusal has to rest on its first bytes.
        Bytes bytes(c.start.begin(), c.start.end());
        bytes.resize(kStateSize, 0);
        const std::string file = File(c.name, bytes);
        const auto shown = RunCli({"show", file});
        EXPECT_EQ(shown.status, 1);
        EXPECT_EQ(shown.out, "");
        EXPECT_NE(shown.err.find(std::string(c.name) + "\" " + c.said), std::string::npos) << shown.err;
        EXPECT_NE(shown.err.find(". It cannot be read.\n"), std::string::npos) << shown.err;
        const auto set = RunCli({"set", file, "hero.level=50"});
        EXPECT_EQ(set.status, 1);
        EXPECT_NE(set.err.find(c.said), std::string::npos) << set.err;
        EXPECT_NE(set.err.find(". Nothing was written.\n"), std::string::npos) << set.err;
        EXPECT_TRUE(SameBytes(bytes, ReadAll(file)));
    }
}

TEST_F(Cli, ReadOnlyFileCanBeShownButNotSet) {
#if defined(_WIN32)
    // Windows keeps no mode bits: a file marked read-only is refused for
    // writing to everyone, its owner included.
    const std::string file = File("readonly.zs1");
    const std::filesystem::path path(file);
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    // Tries whether the attribute really stops a write on this system; if it does not, the rest of
    // the test has nothing to show.
    const HANDLE probe = ::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // GTEST_SKIP leaves the function at once, so the handle is closed and the attribute cleared
    // before it; otherwise both would be left behind for the removal of the folder.
    if (probe != INVALID_HANDLE_VALUE) {
        ::CloseHandle(probe);
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "read-only files can be written here (Wine run as root)";
    }
    const RunOptions other{};
#else
    std::filesystem::permissions(dir_.path(), std::filesystem::perms::all);  // reachable by the other user
    const std::string file = File("readonly.zs1");
    // Root may write whatever the mode bits say, so both commands run as another user, whom 0444
    // lets read and not write.
    chmod(file.c_str(), 0444);
    const RunOptions other{As::Unprivileged, std::nullopt};
#endif

    const auto shown = RunCli({"show", file, "--json"}, other);
    EXPECT_EQ(shown.status, 0) << shown.err;
    const auto set = RunCli({"set", file, "hero.level=50", "--max-money"}, other);
    EXPECT_EQ(set.status, 1);
    EXPECT_NE(set.err.find("readonly.zs1"), std::string::npos) << set.err;
    EXPECT_NE(set.err.find(std::generic_category().message(EACCES)), std::string::npos) << set.err;
    EXPECT_TRUE(SameBytes(CliState(), ReadAll(file)));
#if defined(_WIN32)
    ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);  // so that the folder can be removed
#endif
}

#if !defined(_WIN32)
// A file-size limit below the values' offsets: the copy set keeps first,
// as the write would, fails with EFBIG instead of ending the program, and
// the file stays as it was.
TEST_F(Cli, FileSizeLimitIsReportedAndChangesNothing) {
    const std::string file = File();
    RunOptions limited;
    limited.fileSizeLimit = kHelmets;  // below every offset set writes
    const auto run = RunCli({"set", file, "--max-money", "hero.level=50", "armor.1=#1"}, limited);
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("game.zs1"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(std::generic_category().message(EFBIG)), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("ulimit -f"), std::string::npos) << run.err;
    EXPECT_TRUE(SameBytes(CliState(), ReadAll(file)));
}
#endif

// A compressed state is read and written under one lock, whole: what it
// holds changes only where the values lie, and a state with other names
// (hard links) is refused.
TEST_F(Cli, SetOnACompressedStateWritesItWhole) {
    struct Case {
        const char* fixture;
        std::uint32_t workRam;  // in the data the file holds
    };
    // The work RAM lies 16 bytes deeper in the second file, 0x10BA7 against 0x10B97, so the
    // level's offset is worked out for each.
    for (const Case& c : {Case{"snes9x-standalone.000", 0x10B97}, Case{"retroarch-snes9x.state", 0x10BA7}}) {
        SCOPED_TRACE(c.fixture);
        const Bytes original = ReadAll(std::filesystem::path(VANTREL_FIXTURES) / c.fixture);
        const std::string file = File(c.fixture, original);
        const auto shown = RunCli({"show", file, "--json"});
        EXPECT_EQ(shown.status, 0) << shown.err;
        EXPECT_NE(shown.out.find("\"hero\": {\"level\": 15,"), std::string::npos) << shown.out;

        const auto set = RunCli({"set", file, "hero.level=50"});
        ASSERT_EQ(set.status, 0) << set.err;
        // kHero counts from the start of a ZSNES state; taking off 0xC13 and adding workRam moves
        // it to the same byte in this file's data. Both sides are compared unpacked, since packing
        // again may give other compressed bytes for the same state.
        EXPECT_TRUE(SameBytes(With(Inside(original), {{c.workRam + kHero + kLevel - 0xC13, 49}}), Inside(ReadAll(file))));

        const Bytes saved = ReadAll(file);
        const std::string other = (dir_.path() / "other name").string();
        // A compressed state is saved as a new file that takes the old one's name. With a second
        // name for the file, that save would leave the other name on the old bytes, so set must
        // refuse and both names must still read the same.
        std::filesystem::create_hard_link(file, other);
        const auto linked = RunCli({"set", file, "hero.level=60"});
        EXPECT_EQ(linked.status, 1);
        EXPECT_NE(linked.err.find("2 names (hard links)"), std::string::npos) << linked.err;
        EXPECT_TRUE(SameBytes(saved, ReadAll(file)));
        EXPECT_TRUE(SameBytes(saved, ReadAll(other)));
        // The next round makes a link of the same name, and create_hard_link fails when the name
        // is taken.
        std::filesystem::remove(other);
    }
}

// ---- diff --------------------------------------------------------------

TEST_F(Cli, DiffOfAFileWithItselfPrintsNothing) {
    const std::string file = File();
    // The empty string stands for no option and is not passed on, as it would count as a further
    // argument.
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
    EXPECT_EQ(run.status, 1) << run.err;
    // Five values have other bytes but four are listed: helmet 4 goes from 21 to 0xFE, and both
    // show as "Equipped". Armor 6 has one name on both sides, so its positions are given: 27 - 21
    // = 6 and 23 - 21 = 2.
    EXPECT_EQ(run.out,
              "hero.level: 16 -> 50\n"
              "girl.max-hp: " + std::to_string(CliState()[kGirl + kMaxHP] | CliState()[kGirl + kMaxHP + 1] << 8) + " -> 300\n"
              "armor.2: Overalls -> Kung Fu Suit\n"
              "armor.6: Kung Fu Suit (#6) -> Kung Fu Suit (#2)\n");
    const auto json = RunCli({"diff", a, b, "--json"});
    EXPECT_EQ(json.status, 1) << json.err;
    EXPECT_EQ(json.out.rfind("{\"hero.level\": [16, 50], \"girl.max-hp\": ", 0), 0u) << json.out;
    EXPECT_NE(json.out.find("\"armor.2\": [\"Overalls\", \"Kung Fu Suit\"]"), std::string::npos) << json.out;
}

// diff's exit status is diff(1)'s: 0 when every value is the same (bytes
// that show the same value count as the same), 1 when one differs, 2 when
// a file cannot be read or the output is lost.
TEST_F(Cli, DiffExitStatusSaysWhetherValuesDiffer) {
    const std::string a = File("a.zs1");
    const std::string equipped = File("equipped.zs1", With(CliState(), {{kHelmets + 3, 0xFE}}));  // another byte outside the list
    const std::string other = File("other.zs1", With(CliState(), {{kHero + kStrength, 1}}));
    const std::string shortFile = File("short.zs1", Bytes(kStateSize - 1, 0));
    const std::string missing = (dir_.path() / "missing.zs1").string();
    using Output = RunOptions::Output;
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;  // a part of it, or empty for none
        Output output = Output::Collected;
    };
    std::vector<Case> cases{
        {{"diff", a, equipped}, 0, ""},
        {{"diff", a, other, "--json"}, 1, ""},
        {{"diff", missing, a}, 2, "missing.zs1\": no such file"},
        {{"diff", a, shortFile, "--json"}, 2, "is not a save state this program knows"},
        {{"diff", a, dir_.path().string()}, 2, "a folder"},
    };
#if defined(_WIN32)
    cases.push_back({{"diff", a, other}, 2, "cannot write the output", Output::Unread});
#else
    // These two files differ, which alone would give 1; losing the output has to turn that into 2.
    // The row is added just where the device exists.
    if (std::filesystem::exists("/dev/full")) cases.push_back({{"diff", a, other}, 2, "cannot write the output", Output::Full});
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(std::filesystem::path(c.args[1]).filename().string() + " " + std::filesystem::path(c.args[2]).filename().string());
        RunOptions options;
        options.output = c.output;
        const auto run = RunCli(c.args, options);
        EXPECT_EQ(run.status, c.status);
        if (c.err.empty()) {
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_NE(run.err.find(c.err), std::string::npos) << run.err;
        }
    }
}

// ---- formats -------------------------------------------------------------

// One line per kind the codec reads, in its table's order: the key show
// --json gives, the name, how a save writes into it, and the usual names.
TEST_F(Cli, FormatsListsEveryKindWithItsNames) {
    const auto run = RunCli({"formats"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<std::string> lines;
    // Goes from line feed to line feed: for two lines of two letters at takes 0, 3 and 6, the
    // size, and the loop ends. Output that lacks its last line feed fails the check inside instead
    // of losing a line unseen.
    for (std::size_t at = 0; at < run.out.size();) {
        const std::size_t end = run.out.find('\n', at);
        ASSERT_NE(end, std::string::npos) << "the last line ends in a line feed";
        lines.push_back(run.out.substr(at, end - at));
        at = end + 1;
    }
    const auto table = container::Table();
    ASSERT_EQ(lines.size(), table.size()) << run.out;
    for (std::size_t k = 0; k < table.size(); ++k) {
        SCOPED_TRACE(lines[k]);
        // The space after the key keeps snes9x from matching the line of snes9x2005 or
        // snes9x-1.43.
        EXPECT_EQ(lines[k].rfind(std::string(table[k].key) + " ", 0), 0u);
        EXPECT_NE(lines[k].find(" " + std::string(table[k].name) + " "), std::string::npos);
        // Asks the codec how a format of this single layer is saved, so the listed words are held
        // against the rule it applies and not against a second list.
        const bool whole = container::Compressed(container::Format{{table[k].id}, 0, {}});
        EXPECT_NE(lines[k].find(whole ? "  written whole  " : "  in place  "), std::string::npos);
    }
    // The emulators' own names for their files, and how a save writes them.
    struct Case {
        const char* key;
        const char* how;
        std::vector<const char*> names;
    };
    // These names are fixed by hand. The loop above takes its expected keys and names from the
    // table itself, so it could not notice an entry that is wrong there.
    for (const Case& c : {Case{"snes9x", "in place", {" *.000 ", " *.009 ", " *.frz ", " *.oops"}},
                          Case{"retroarch", "in place", {" *.state ", " *.state1 ", " *.state9 ", " *.state.auto"}},
                          Case{"bsnes", "in place", {" *.bsa"}}, Case{"zsnes", "in place", {" *.zst ", " *.zs1 ", " *.zs9"}},
                          Case{"bsnes115", "in place", {" *.state ", " *.state.auto"}},
                          Case{"mesen-s", "in place", {" *.state "}}, Case{"snes9x2005", "in place", {" *.state "}},
                          Case{"snes9x-1.43", "in place", {" *.000 ", " *.frz "}},
                          Case{"bst", "written whole", {" *.bst"}}, Case{"bsz", "written whole", {" *.bsz"}},
                          Case{"mesen2", "written whole", {" *.mss"}}}) {
        const auto line = std::find_if(lines.begin(), lines.end(),
                                       [&](const std::string& l) { return l.rfind(std::string(c.key) + " ", 0) == 0; });
        // find_if gives end() when no line matches, and the checks below read through the
        // iterator, so this one is fatal.
        ASSERT_NE(line, lines.end()) << c.key;
        EXPECT_NE(line->find("  " + std::string(c.how) + "  "), std::string::npos) << *line;
        // The added space lets a name at the end of the line match too. A name given with a space
        // on both sides must stand alone, so *.state1 does not pass for *.state.
        for (const char* name : c.names) EXPECT_NE((*line + " ").find(name), std::string::npos) << name << " in " << *line;
    }
}

// ---- the command line itself ---------------------------------------------

TEST_F(Cli, UsageErrorsExitTwoAndTouchNothing) {
    const std::string file = File();
    // Some rows turn on a limit: slots run from 1 to 11, so helmet.0 and helmet.12 name nothing;
    // the hero has no MP; a field may be given once; mana runs from 1 to 8; --dry-run alone leaves
    // nothing to set; and a copy's number takes no leading zero. The first row has no arguments at
    // all.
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
        {"set", file, "--dry-run"},
        {"show", file, "--dry-run"},
        {"help", "frobnicate"},
        {"formats", file},
        {"formats", "--json"},
        {"backups"},
        {"backups", file, "1"},
        {"backups", file, "--json"},
        {"restore", file, "x"},
        {"restore", file, "0"},
        {"restore", file, "01"},
        {"restore", file, "1", "2"},
        {"restore", file, "--slot", "Quick/Slot 1.bst"},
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

// Output that is lost is a failure with a message, never exit 0: a full
// disk (on Windows, which has no /dev/full, a pipe that no one reads any
// more), and a standard output that is closed (on Windows, none given). A
// command with nothing to print does not fail on it.
TEST_F(Cli, LostOutputIsReported) {
    using Output = RunOptions::Output;
    const std::string file = File();
    struct Case {
        std::vector<std::string> args;
        Output output;
        std::string cause;  // empty: as the C runtime maps the system's error
    };
#if defined(_WIN32)
    // Windows has no /dev/full: what takes nothing there is a pipe that no
    // one reads any more. A program given no standard output at all has
    // what it writes there dropped by the C runtime, with no failure it
    // could see, so that case is POSIX's alone.
    const Output refusing = Output::Unread;
    const std::vector<Case> cases{
        {{"show", file}, refusing, ""}, {{"show", file, "--json"}, refusing, ""}, {{"--help"}, refusing, ""},
        {{"set", "--help"}, refusing, ""}, {{"--version"}, refusing, ""},
    };
#else
    // Skips the whole test, the part with set and diff at its end included.
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this machine";
    const Output refusing = Output::Full;
    const std::string full = "No space left on device", closed = "Bad file descriptor";
    const std::vector<Case> cases{
        {{"show", file}, Output::Full, full},       {{"show", file, "--json"}, Output::Closed, closed},
        {{"--help"}, Output::Full, full},           {{"set", "--help"}, Output::Closed, closed},
        {{"--version"}, Output::Full, full},
    };
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + (c.output == Output::Closed ? " >&-" : " to an output that takes nothing"));
        RunOptions options;
        options.output = c.output;
        const auto run = RunCli(c.args, options);
        EXPECT_EQ(run.status, 1);
        // With a cause, the message must hold it and a full stop right after it; with an empty
        // one, just the words before the cause are compared.
        EXPECT_EQ(run.err.rfind("vantrel-cli: cannot write the output: " + c.cause + (c.cause.empty() ? "" : "."), 0), 0u)
            << run.err;
    }

    RunOptions nowhere;
    nowhere.output = Output::Closed;
    // set prints nothing when it succeeds, so a closed output costs it nothing. On POSIX systems
    // the next file opened may get the free descriptor 1, and stray output would then land in that
    // file; comparing the whole state would show it.
    const auto set = RunCli({"set", file, "hero.level=50"}, nowhere);
    EXPECT_EQ(set.status, 0) << set.err;
    EXPECT_TRUE(SameBytes(With(CliState(), {{kHero + kLevel, 49}}), ReadAll(file)));
    nowhere.output = refusing;
    // Equal files give no lines, so nothing is lost on an output that takes nothing, and the
    // status stays 0.
    const auto same = RunCli({"diff", file, file}, nowhere);
    EXPECT_EQ(same.status, 0) << same.err;
}

TEST_F(Cli, HelpAndVersion) {
    struct Case {
        std::vector<std::string> args;
        std::string starts;
    };
    // --help wins over a wrong value in the same command, as in the row with hero.level=abc, and
    // the file x need not exist. Rows that end in a line feed fix the whole first line; the others
    // leave its end open.
    for (const Case& c : {Case{{"--help"}, "Usage: vantrel-cli show FILE"}, Case{{"-h"}, "Usage: vantrel-cli show FILE"},
                          Case{{"help"}, "Usage: vantrel-cli show FILE"}, Case{{"show", "--help"}, "Usage: vantrel-cli show FILE [--slot NAME] [--json]\n"},
                          Case{{"diff", "-h"}, "Usage: vantrel-cli diff A B"}, Case{{"help", "set"}, "Usage: vantrel-cli set FILE"},
                          Case{{"formats", "--help"}, "Usage: vantrel-cli formats\n"},
                          Case{{"help", "formats"}, "Usage: vantrel-cli formats\n"},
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
    for (const char* part : {"magic-defense", "Boomerang", "Javelin", "1 to 8", "girl or sprite", "#0", "--dry-run",
                             "1 to 256      level\n", "0 to 65535    hp, max-hp, defense, magic-defense\n"})
        EXPECT_NE(set.out.find(part), std::string::npos) << part;
    // The phrase spans a line break, so wrapping this help text in another way fails here.
    EXPECT_NE(RunCli({"diff", "--help"}).out.find("0 every value the same, 1 some\ndiffer, 2 trouble"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
