/*
 * Checks how LoadState turns the bytes of a state file into text fields, list selections and a
 * file identity. Most tests take the bytes of PatternState, overwrite the few under test and pass
 * them through LoadBytes, which writes a file and loads it into fresh fields. The last two call
 * LoadState directly, because they need fields that hold values before the load. The tests share
 * no state, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "StateCodec.h"
#include "StateFixture.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

struct Loaded {
    Result<FileIdentity> result;
    EditorFields fields;
};

Loaded LoadBytes(const Bytes& bytes) {
    TempDir dir;
    EditorFields fields;
    auto result = LoadState(dir.Write("state.zst", bytes), fields);
    return {std::move(result), fields};
}

TEST(LoadState, ShowsEveryCharacterValueFromItsRecord) {
    Bytes b = PatternState();
    // Distinct values at each record position the editor reads.
    const std::uint32_t bases[] = {kHero, kGirl, kSprite};
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t r = bases[c];
        // Steps of 20 keep the three records apart: the byte values run over 1 to 11, 21 to 31 and
        // 41 to 51, so a value read from the wrong record or position cannot match by chance.
        const std::uint8_t k = static_cast<std::uint8_t>(c * 20);
        b[r + 0] = k + 1;                      // level
        PutWord16(b, r + 1, 1000 + c);             // current HP
        PutWord16(b, r + 3, 2000 + c);             // maximum HP
        b[r + 5] = k + 2;                      // current MP
        b[r + 6] = k + 3;                      // maximum MP
        for (int s = 0; s < 5; ++s) b[r + 7 + s] = k + 4 + s;  // str agi con int wis
        b[r + 22] = k + 9;                     // hit %
        b[r + 23] = k + 10;                    // attack
        b[r + 35] = k + 11;                    // evade %
        PutWord16(b, r + 36, 3000 + c);            // defense
        // 40000 is above 32767, so a signed 16-bit read would show a negative number here.
        PutWord16(b, r + 39, 40000 + c);           // magic defense
    }
    const auto [result, f] = LoadBytes(b);
    ASSERT_TRUE(result.ok());
    for (int c = 0; c < 3; ++c) {
        const int k = c * 20;
        SCOPED_TRACE(c);
        // The level is shown one higher than its byte: for c = 1 the record holds 21 and the field
        // reads "22".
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
    // The MP lists have no Hero entry, so their index is one lower than c. The Girl is c = 1 with
    // k = 20, giving 20 + 2 and 20 + 3; the Sprite has k = 40.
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
    // Byte 0xFF must give "256", so the one is added in a type wider than a byte; wrapping would
    // give "0".
    for (const Case& c : {Case{0x00, 0xFFFF, "1", "65535"}, Case{0xFF, 0x8000, "256", "32768"},
                          Case{0x62, 0x0000, "99", "0"}, Case{0x7F, 0x7FFF, "128", "32767"}}) {
        Bytes b = PatternState();
        b[kGirl] = c.level;
        PutWord16(b, kGirl + 1, c.hp);
        const auto [result, f] = LoadBytes(b);
        ASSERT_TRUE(result.ok());
        EXPECT_EQ(f.txtLevel[1], c.levelText);
        EXPECT_EQ(f.txtHPL[1], c.hpText);
    }
}

TEST(LoadState, ReadsEachSlotWithinItsTableRange) {
    struct Case {
        std::uint32_t run;
        std::uint8_t byte;
        Slot position;
    };
    // The three kinds share one numbering, and a list position is the byte minus the start of its
    // range: helmets 0 to 20, armor from 21, accessories from 42. Armor byte 27 gives 27 - 21 = 6.
    // A byte of another kind selects nothing, and 41 falls between armor and accessories.
    const Case cases[] = {
        {kHelmets, 0, 0},             {kHelmets, 7, 7},              {kHelmets, 20, 20},
        {kHelmets, 21, std::nullopt}, {kHelmets, 0xFF, std::nullopt},
        {kArmor, 20, std::nullopt},   {kArmor, 21, 0},               {kArmor, 22, 1},
        {kArmor, 27, 6},              {kArmor, 40, 19},              {kArmor, 41, std::nullopt},
        {kAccessories, 41, std::nullopt}, {kAccessories, 42, 0},     {kAccessories, 43, 1},
        {kAccessories, 47, 5},        {kAccessories, 62, 20},        {kAccessories, 63, std::nullopt},
    };
    for (const Case& c : cases) {
        for (int slot : {0, 3, 10}) {
            Bytes b = PatternState();
            b[c.run + slot] = c.byte;
            const auto [result, f] = LoadBytes(b);
            ASSERT_TRUE(result.ok());
            const auto& lists = c.run == kHelmets ? f.cboHelmet : c.run == kArmor ? f.cboArmor : f.cboAcc;
            // The unary plus promotes the byte to int, so a failure prints a number and not a
            // character.
            EXPECT_EQ(lists[slot], c.position) << "run " << c.run << " slot " << slot << " byte " << +c.byte;
        }
    }
}

TEST(LoadState, AllHelmetBytesFFLeaveEveryHelmetListWithoutSelection) {
    Bytes b = PatternState();
    for (int k = 0; k < 11; ++k) b[kHelmets + k] = 0xFF;
    const auto [result, f] = LoadBytes(b);
    ASSERT_TRUE(result.ok());
    for (const auto& list : f.cboHelmet) EXPECT_EQ(list, std::nullopt);
}

TEST(LoadState, NotesTheBlockItReadAndTheFileSize) {
    Bytes b = PatternState(kStateSize + 321);
    const auto [result, f] = LoadBytes(b);
    ASSERT_TRUE(result.ok());
    const FileIdentity& identity = result.value();
    EXPECT_EQ(identity.size, kStateSize + 321);
    EXPECT_EQ(identity.spanOffset, kHelmets);
    // The span stops at kStateSize, so the 321 extra bytes count towards the size but are not part
    // of the span.
    EXPECT_EQ(identity.span, Bytes(b.begin() + kHelmets, b.begin() + kStateSize));
}

TEST(LoadState, LeavesCheckBoxesAndReplacesEverythingElse) {
    TempDir dir;
    const auto first = dir.Write("a.zst", PatternState());
    Bytes other = PatternState();
    other[kHero + 7] = 77;
    const auto second = dir.Write("b.zst", other);

    EditorFields f;
    f.chkMoney = true;
    f.chkItemRing = true;
    f.chkWep[2] = true;
    f.chkMana[7] = true;
    f.chkMagic[1] = true;
    f.txtStr[0] = "typed";
    f.cboArmor[4] = 19;
    // Copied before the first load, so the comparisons below cover both loads.
    const EditorFields boxes = f;

    ASSERT_TRUE(LoadState(first, f).ok());
    EXPECT_NE(f.txtStr[0], "typed");
    // Armor byte 40 would also show as position 19, so this check relies on the pattern holding
    // another value in slot 4.
    EXPECT_NE(f.cboArmor[4], 19);
    ASSERT_TRUE(LoadState(second, f).ok());
    EXPECT_EQ(f.txtStr[0], "77");
    EXPECT_EQ(f.chkMoney, boxes.chkMoney);
    EXPECT_EQ(f.chkItemRing, boxes.chkItemRing);
    EXPECT_EQ(f.chkWep, boxes.chkWep);
    EXPECT_EQ(f.chkMana, boxes.chkMana);
    EXPECT_EQ(f.chkMagic, boxes.chkMagic);
}

TEST(LoadState, EmptyPathDoesNothing) {
    EditorFields f;
    // A value that a load clearing its fields first would lose, which the comparison with the copy
    // would show.
    f.txtHPL[0] = "12";
    const EditorFields before = f;
    EXPECT_TRUE(LoadState("", f).skipped());
    EXPECT_EQ(f, before);
}

}  // namespace
}  // namespace vantrel
