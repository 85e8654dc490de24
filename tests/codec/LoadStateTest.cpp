#include <gtest/gtest.h>

#include "Process.h"
#include "StateFixture.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

struct Loaded {
    Result result;
    EditorFields fields;
};

Loaded LoadBytes(const Bytes& bytes) {
    TempDir dir;
    Loaded loaded{Result::Done(), {}};
    loaded.result = LoadState(dir.Write("state.zst", bytes), loaded.fields);
    return loaded;
}

void Put16(Bytes& b, std::uint32_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}

TEST(LoadState, ShowsEveryCharacterValueFromItsRecord) {
    Bytes b = PatternState();
    // Distinct values at each record position the editor reads.
    const std::uint32_t bases[] = {kHero, kGirl, kSprite};
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t r = bases[c];
        const std::uint8_t k = static_cast<std::uint8_t>(c * 20);
        b[r + 0] = k + 1;                      // level
        Put16(b, r + 1, 1000 + c);             // current HP
        Put16(b, r + 3, 2000 + c);             // maximum HP
        b[r + 5] = k + 2;                      // current MP
        b[r + 6] = k + 3;                      // maximum MP
        for (int s = 0; s < 5; ++s) b[r + 7 + s] = k + 4 + s;  // str agi con int wis
        b[r + 22] = k + 9;                     // hit %
        b[r + 23] = k + 10;                    // attack
        b[r + 35] = k + 11;                    // evade %
        Put16(b, r + 36, 3000 + c);            // defense
        Put16(b, r + 39, 40000 + c);           // magic defense
    }
    const auto [result, f] = LoadBytes(b);
    ASSERT_EQ(result.outcome, Outcome::Done) << result.message;
    for (int c = 0; c < 3; ++c) {
        const int k = c * 20;
        SCOPED_TRACE(c);
        EXPECT_EQ(f.txtLevel[c], std::to_string(k + 2));
        EXPECT_EQ(f.txtHPL[c], std::to_string(1000 + c));
        EXPECT_EQ(f.txtHPR[c], std::to_string(2000 + c));
        EXPECT_EQ(f.txtStr[c], std::to_string(k + 4));
        EXPECT_EQ(f.txtAgi[c], std::to_string(k + 5));
        EXPECT_EQ(f.txtCon[c], std::to_string(k + 6));
        EXPECT_EQ(f.txtInt[c], std::to_string(k + 7));
        EXPECT_EQ(f.txtWis[c], std::to_string(k + 8));
        EXPECT_EQ(f.txtHit[c], std::to_string(k + 9));
        EXPECT_EQ(f.txtAtt[c], std::to_string(k + 10));
        EXPECT_EQ(f.txtEva[c], std::to_string(k + 11));
        EXPECT_EQ(f.txtDef[c], std::to_string(3000 + c));
        EXPECT_EQ(f.txtMag[c], std::to_string(40000 + c));
    }
    // MP belongs to the Girl (index 0) and the Sprite (index 1) only.
    EXPECT_EQ(f.txtMPL[0], "22");
    EXPECT_EQ(f.txtMPR[0], "23");
    EXPECT_EQ(f.txtMPL[1], "42");
    EXPECT_EQ(f.txtMPR[1], "43");
}

TEST(LoadState, ShowsWordsUnsignedAndLevelsPlusOne) {
    struct Case {
        std::uint8_t level;
        std::uint16_t hp;
        const char* levelText;
        const char* hpText;
    };
    for (const Case& c : {Case{0x00, 0xFFFF, "1", "65535"}, Case{0xFF, 0x8000, "256", "32768"},
                          Case{0x62, 0x0000, "99", "0"}, Case{0x7F, 0x7FFF, "128", "32767"}}) {
        Bytes b = PatternState();
        b[kGirl] = c.level;
        Put16(b, kGirl + 1, c.hp);
        const auto [result, f] = LoadBytes(b);
        ASSERT_FALSE(result.failed()) << result.message;
        EXPECT_EQ(f.txtLevel[1], c.levelText);
        EXPECT_EQ(f.txtHPL[1], c.hpText);
    }
}

TEST(LoadState, ReadsEachSlotWithinItsTableRange) {
    struct Case {
        std::uint32_t run;
        std::uint8_t byte;
        std::optional<int> position;
        const char* text;
    };
    const Case cases[] = {
        {kHelmets, 0, 0, "Nothing"},         {kHelmets, 7, 7, "Golden Tiara"},
        {kHelmets, 20, 20, "Faerie Helm"},   {kHelmets, 21, std::nullopt, "Equipped"},
        {kHelmets, 0xFF, std::nullopt, "Equipped"},
        {kArmor, 20, std::nullopt, "Equipped"}, {kArmor, 21, 0, "Nothing"},
        {kArmor, 22, 1, "Overalls"},          {kArmor, 27, 6, "Kung Fu Suit"},
        {kArmor, 40, 19, "Power Suit"},       {kArmor, 41, std::nullopt, "Equipped"},
        {kAccessories, 41, std::nullopt, "Equipped"}, {kAccessories, 42, 0, "Nothing"},
        {kAccessories, 43, 1, "Faerie's Ring"}, {kAccessories, 47, 5, "Wolf\u00B4s Band"},
        {kAccessories, 62, 20, "Wristband"},  {kAccessories, 63, std::nullopt, "Equipped"},
    };
    for (const Case& c : cases) {
        for (int slot : {0, 3, 10}) {
            Bytes b = PatternState();
            b[c.run + slot] = c.byte;
            const auto [result, f] = LoadBytes(b);
            ASSERT_FALSE(result.failed()) << result.message;
            const auto& lists = c.run == kHelmets ? f.cboHelmet : c.run == kArmor ? f.cboArmor : f.cboAcc;
            EXPECT_EQ(lists[slot].selected, c.position) << "run " << c.run << " slot " << slot << " byte " << +c.byte;
            EXPECT_EQ(lists[slot].text, c.text) << "run " << c.run << " slot " << slot << " byte " << +c.byte;
        }
    }
}

TEST(LoadState, AllHelmetBytesFFShowEquipped) {
    Bytes b = PatternState();
    for (int k = 0; k < 11; ++k) b[kHelmets + k] = 0xFF;
    const auto [result, f] = LoadBytes(b);
    ASSERT_FALSE(result.failed());
    for (const auto& list : f.cboHelmet) EXPECT_EQ(list, (SlotList{std::nullopt, "Equipped"}));
}

TEST(LoadState, LeavesCheckBoxesAndReplacesEverythingElse) {
    TempDir dir;
    const auto first = dir.Write("a.zst", PatternState());
    Bytes other = PatternState();
    other[kHero + 7] = 77;
    const auto second = dir.Write("b.zst", other);

    EditorFields f;
    f.chkMoney = 1;
    f.chkItemRing = 1;
    f.chkWep[2] = 1;
    f.chkMana[7] = 1;
    f.chkMagic[1] = 1;
    f.chkItem.fill(1);
    f.txtStr[0] = "typed";
    f.cboArmor[4] = {std::nullopt, "typed"};
    const EditorFields boxes = f;

    ASSERT_FALSE(LoadState(first, f).failed());
    EXPECT_NE(f.txtStr[0], "typed");
    EXPECT_NE(f.cboArmor[4].text, "typed");
    ASSERT_FALSE(LoadState(second, f).failed());
    EXPECT_EQ(f.txtStr[0], "77");
    EXPECT_EQ(f.chkMoney, boxes.chkMoney);
    EXPECT_EQ(f.chkItemRing, boxes.chkItemRing);
    EXPECT_EQ(f.chkWep, boxes.chkWep);
    EXPECT_EQ(f.chkMana, boxes.chkMana);
    EXPECT_EQ(f.chkMagic, boxes.chkMagic);
    EXPECT_EQ(f.chkItem, boxes.chkItem);
}

TEST(LoadState, EmptyPathDoesNothing) {
    EditorFields f;
    f.txtHPL[0] = "12";
    const EditorFields before = f;
    EXPECT_EQ(LoadState("", f).outcome, Outcome::Skipped);
    EXPECT_EQ(f, before);
}

}  // namespace
}  // namespace vantrel
