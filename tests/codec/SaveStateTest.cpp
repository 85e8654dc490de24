#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Process.h"
#include "StateFixture.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

const std::uint32_t kBases[] = {kHero, kGirl, kSprite};

void Expect16(Bytes& b, std::uint32_t at, int value) {
    b[at] = static_cast<std::uint8_t>(value & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Byte-by-byte comparison that names the first offsets that differ.
::testing::AssertionResult SameBytes(const Bytes& expected, const Bytes& actual) {
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "length " << actual.size() << ", expected " << expected.size();
    std::string diffs;
    int count = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (expected[i] != actual[i] && count++ < 10)
            diffs += " 0x" + std::to_string(i) + ": " + std::to_string(actual[i]) + " (expected " +
                     std::to_string(expected[i]) + ")";
    if (count == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << count << " bytes differ:" << diffs;
}

TEST(SaveState, WritesEveryListedByteAndNothingElse) {
    TempDir dir;
    const Bytes original = PatternState();
    const auto file = dir.Write("state.zst", original);

    EditorFields f;
    Bytes expected = original;
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t r = kBases[c];
        f.txtLevel[c] = std::to_string(10 + c), expected[r] = static_cast<std::uint8_t>(9 + c);
        f.txtHPL[c] = std::to_string(300 + c), Expect16(expected, r + 1, 300 + c);
        f.txtHPR[c] = std::to_string(400 + c), Expect16(expected, r + 3, 400 + c);
        f.txtStr[c] = std::to_string(20 + c), expected[r + 7] = static_cast<std::uint8_t>(20 + c);
        f.txtAgi[c] = std::to_string(30 + c), expected[r + 8] = static_cast<std::uint8_t>(30 + c);
        f.txtCon[c] = std::to_string(40 + c), expected[r + 9] = static_cast<std::uint8_t>(40 + c);
        f.txtInt[c] = std::to_string(50 + c), expected[r + 10] = static_cast<std::uint8_t>(50 + c);
        f.txtWis[c] = std::to_string(60 + c), expected[r + 11] = static_cast<std::uint8_t>(60 + c);
        f.txtHit[c] = std::to_string(70 + c), expected[r + 22] = static_cast<std::uint8_t>(70 + c);
        f.txtAtt[c] = std::to_string(80 + c), expected[r + 23] = static_cast<std::uint8_t>(80 + c);
        f.txtEva[c] = std::to_string(90 + c), expected[r + 35] = static_cast<std::uint8_t>(90 + c);
        f.txtDef[c] = std::to_string(500 + c), Expect16(expected, r + 36, 500 + c);
        f.txtMag[c] = std::to_string(600 + c), Expect16(expected, r + 39, 600 + c);
    }
    f.txtMPL = {"11", "13"}, expected[kGirl + 5] = 11, expected[kSprite + 5] = 13;
    f.txtMPR = {"12", "14"}, expected[kGirl + 6] = 12, expected[kSprite + 6] = 14;
    f.chkMagic = {1, 1};
    for (int k = 0; k < 7; ++k) expected[kGirl + 71 + k] = 0x38, expected[kSprite + 71 + k] = 0x07;

    for (int k = 0; k < 11; ++k) {
        f.cboHelmet[k].selected = k, expected[kHelmets + k] = k == 0 ? 0xFF : static_cast<std::uint8_t>(k);
        const int armor = (k * 2) % 20;
        f.cboArmor[k].selected = armor, expected[kArmor + k] = armor == 0 ? 0xFF : static_cast<std::uint8_t>(armor + 21);
        f.cboAcc[k].selected = k + 10, expected[kAccessories + k] = static_cast<std::uint8_t>(k + 52);
    }
    f.chkItemRing = 1;
    const std::uint8_t ring[12] = {0, 1, 2, 3, 4, 5, 10, 38, 39, 40, 41, 0xFF};
    for (int k = 0; k < 12; ++k) expected[kRing + k] = ring[k];
    f.chkMoney = 1;
    const std::uint8_t money[4] = {0x7F, 0x96, 0x98, 0x00};
    for (int k = 0; k < 4; ++k) expected[kMoney + k] = money[k];
    f.chkWep.fill(1);
    f.chkMana.fill(1);
    for (int k = 0; k < 8; ++k) expected[kWeaponRun + k] = 0x08, expected[kManaRun + k] = 0x01;

    const Result result = SaveState(file, f);
    ASSERT_EQ(result.outcome, Outcome::Done) << result.message;
    EXPECT_TRUE(SameBytes(expected, ReadAll(file)));
}

TEST(SaveState, SavingRightAfterLoadingChangesOnlyTheWriteOnlyRuns) {
    TempDir dir;
    Bytes original = PatternState();
    // Slots holding "Nothing", items, and bytes outside each table.
    const std::uint8_t helmets[11] = {0, 5, 0xFF, 21, 20, 1, 0x80, 3, 0, 19, 22};
    const std::uint8_t armor[11] = {21, 22, 20, 41, 40, 27, 23, 0, 0xFF, 30, 21};
    const std::uint8_t accessories[11] = {42, 43, 41, 63, 62, 50, 0, 0xFF, 44, 42, 55};
    for (int k = 0; k < 11; ++k)
        original[kHelmets + k] = helmets[k], original[kArmor + k] = armor[k], original[kAccessories + k] = accessories[k];
    original[kGirl] = 0xFF;  // level 256
    Expect16(original, kSprite + 1, 0xFFFF);
    Expect16(original, kHero + 39, 0x8000);
    const auto file = dir.Write("state.zst", original);

    EditorFields f;
    ASSERT_FALSE(LoadState(file, f).failed());
    const Result result = SaveState(file, f);
    ASSERT_EQ(result.outcome, Outcome::Done) << result.message;

    Bytes expected = original;
    auto slot = [](std::uint8_t v, int first, int count) -> std::uint8_t {
        return v > first && v < first + count ? v : 0xFF;  // "Nothing" and "Equipped" write 0xFF
    };
    for (int k = 0; k < 11; ++k) {
        expected[kHelmets + k] = slot(helmets[k], 0, 21);
        expected[kArmor + k] = slot(armor[k], 21, 20);
        expected[kAccessories + k] = slot(accessories[k], 42, 21);
    }
    for (int k = 0; k < 12; ++k) expected[kRing + k] = 0xFF;
    for (int k = 0; k < 4; ++k) expected[kMoney + k] = 0;
    for (int k = 0; k < 8; ++k) expected[kWeaponRun + k] = 0, expected[kManaRun + k] = 0;
    EXPECT_TRUE(SameBytes(expected, ReadAll(file)));
}

TEST(SaveState, EncodesSingleFields) {
    struct Case {
        const char* what;
        std::function<void(EditorFields&)> edit;
        std::uint32_t offset;
        Bytes bytes;
    };
    const Case cases[] = {
        {"weapon 3 only", [](EditorFields& f) { f.chkWep[3] = 1; }, kWeaponRun, {0, 0, 0, 8, 0, 0, 0, 0}},
        {"mana 0 and 7", [](EditorFields& f) { f.chkMana[0] = f.chkMana[7] = 1; }, kManaRun, {1, 0, 0, 0, 0, 0, 0, 1}},
        {"a box state other than 1 is unchecked", [](EditorFields& f) { f.chkWep[0] = 2; f.chkMoney = 2; }, kWeaponRun, {0}},
        {"money unchecked", [](EditorFields&) {}, kMoney, {0, 0, 0, 0}},
        {"HP 999", [](EditorFields& f) { f.txtHPL[0] = "999"; }, kHero + 1, {0xE7, 0x03}},
        {"HP -1", [](EditorFields& f) { f.txtHPL[1] = "-1"; }, kGirl + 1, {0xFF, 0xFF}},
        {"defense 2.5 rounds to even", [](EditorFields& f) { f.txtDef[2] = "2.5"; }, kSprite + 36, {0x02, 0x00}},
        {"magic defense 65536", [](EditorFields& f) { f.txtMag[0] = "65536"; }, kHero + 39, {0x00, 0x10}},
        {"level 1", [](EditorFields& f) { f.txtLevel[0] = "1"; }, kHero, {0x00}},
        {"level 0", [](EditorFields& f) { f.txtLevel[0] = "0"; }, kHero, {0xFF}},
        {"level 256", [](EditorFields& f) { f.txtLevel[0] = "256"; }, kHero, {0xFF}},
        {"level 99", [](EditorFields& f) { f.txtLevel[2] = "99"; }, kSprite, {0x62}},
        {"first Kung Fu Suit", [](EditorFields& f) { f.cboArmor[0].selected = 2; }, kArmor, {23}},
        {"second Kung Fu Suit", [](EditorFields& f) { f.cboArmor[0].selected = 6; }, kArmor, {27}},
        {"Wristband", [](EditorFields& f) { f.cboAcc[10].selected = 20; }, kAccessories + 10, {62}},
        {"Faerie Helm", [](EditorFields& f) { f.cboHelmet[4].selected = 20; }, kHelmets + 4, {20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const Bytes original = PatternState();
        const auto file = dir.Write("state.zst", original);
        EditorFields f;
        ASSERT_FALSE(LoadState(file, f).failed());
        c.edit(f);
        const Result result = SaveState(file, f);
        ASSERT_EQ(result.outcome, Outcome::Done) << result.message;
        const Bytes saved = ReadAll(file);
        for (std::size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(saved[c.offset + i], c.bytes[i]) << "byte " << i;
    }
}

TEST(SaveState, MagicIsWrittenOnlyWhenChecked) {
    TempDir dir;
    const Bytes original = PatternState();
    const auto file = dir.Write("state.zst", original);
    EditorFields f;
    ASSERT_FALSE(LoadState(file, f).failed());

    f.chkMagic = {0, 1};
    ASSERT_FALSE(SaveState(file, f).failed());
    Bytes saved = ReadAll(file);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(saved[kGirl + 71 + k], original[kGirl + 71 + k]);
        EXPECT_EQ(saved[kSprite + 71 + k], 0x07);
    }
    f.chkMagic = {1, 0};
    ASSERT_FALSE(SaveState(file, f).failed());
    saved = ReadAll(file);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(saved[kGirl + 71 + k], 0x38);
        EXPECT_EQ(saved[kSprite + 71 + k], 0x07);  // left as the last save wrote it
    }
}

TEST(SaveState, ListsWithoutSelectionShowNothingAfterwards) {
    TempDir dir;
    Bytes original = PatternState();
    original[kHelmets + 2] = 0xFF;  // "Equipped"
    original[kArmor + 5] = 22;      // "Overalls"
    const auto file = dir.Write("state.zst", original);
    EditorFields f;
    ASSERT_FALSE(LoadState(file, f).failed());
    ASSERT_EQ(f.cboHelmet[2].text, "Equipped");
    f.cboAcc[1] = {std::nullopt, "typed, not an item"};

    ASSERT_FALSE(SaveState(file, f).failed());
    EXPECT_EQ(f.cboHelmet[2], (SlotList{0, "Nothing"}));
    EXPECT_EQ(f.cboAcc[1], (SlotList{0, "Nothing"}));
    EXPECT_EQ(f.cboArmor[5], (SlotList{1, "Overalls"}));
    const Bytes saved = ReadAll(file);
    EXPECT_EQ(saved[kHelmets + 2], 0xFF);
    EXPECT_EQ(saved[kAccessories + 1], 0xFF);
}

TEST(SaveState, RefusesBadFieldsAndWritesNothing) {
    struct Case {
        std::function<void(EditorFields&)> edit;
        const char* listed;
    };
    const Case cases[] = {
        {[](EditorFields& f) { f.txtStr[1] = "256"; }, "Girl: Strength"},
        {[](EditorFields& f) { f.txtStr[1] = "-1"; }, "Girl: Strength"},
        {[](EditorFields& f) { f.txtLevel[0] = "257"; }, "Hero: Level"},
        {[](EditorFields& f) { f.txtLevel[2] = ""; }, "Sprite: Level"},
        {[](EditorFields& f) { f.txtMPL[1] = "x"; }, "Sprite: Current MP"},
        {[](EditorFields& f) { f.txtMPR[0] = "1.5"; }, "Girl: Maximum MP"},
        {[](EditorFields& f) { f.txtHPL[0] = ""; }, "Hero: Current HP"},
        {[](EditorFields& f) { f.txtDef[1] = "abc"; }, "Girl: Defense"},
        {[](EditorFields& f) { f.txtMag[2] = "2147483648"; }, "Sprite: Magic Def."},
        {[](EditorFields& f) { f.txtHit[0] = "99 9"; }, "Hero: Hit%"},
        {[](EditorFields& f) { f.cboArmor[3].selected = 20; }, "Armor slot 4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed);
        TempDir dir;
        Bytes original = PatternState();
        original[kHelmets] = 0xFF;  // a list with no selection
        const auto file = dir.Write("state.zst", original);
        EditorFields f;
        ASSERT_FALSE(LoadState(file, f).failed());
        c.edit(f);
        f.chkMoney = f.chkItemRing = 1;
        const EditorFields before = f;

        const Result result = SaveState(file, f);
        EXPECT_EQ(result.outcome, Outcome::Failed);
        EXPECT_NE(result.message.find(c.listed), std::string::npos) << result.message;
        EXPECT_TRUE(SameBytes(original, ReadAll(file)));
        EXPECT_EQ(f, before);  // not even the "Equipped" list changes
    }
}

TEST(SaveState, RefusalListsEveryBadField) {
    TempDir dir;
    const Bytes original = PatternState();
    const auto file = dir.Write("state.zst", original);
    EditorFields f;
    ASSERT_FALSE(LoadState(file, f).failed());
    f.txtAgi[0] = "300";
    f.txtHPR[2] = "";
    f.txtLevel[1] = "-2";
    const Result result = SaveState(file, f);
    ASSERT_TRUE(result.failed());
    for (const char* listed : {"Hero: Agility", "Sprite: Maximum HP", "Girl: Level"})
        EXPECT_NE(result.message.find(listed), std::string::npos) << listed << " in " << result.message;
    EXPECT_TRUE(SameBytes(original, ReadAll(file)));
}

TEST(SaveState, EmptyPathDoesNothing) {
    EditorFields f;
    f.cboHelmet[0] = {std::nullopt, "Equipped"};
    const EditorFields before = f;
    EXPECT_EQ(SaveState("", f).outcome, Outcome::Skipped);
    EXPECT_EQ(f, before);
}

}  // namespace
}  // namespace vantrel
