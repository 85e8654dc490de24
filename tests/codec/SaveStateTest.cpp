/*
 * Checks, byte by byte, what saving editor fields does to a state file. Most tests write patterned
 * bytes into a temporary directory, load them to get both the fields and the file's identity, edit
 * some fields, save with that identity and read the file back. The expected bytes start as a copy
 * of the original, so a stray write shows up as well as a wrong one. Refused saves have to leave
 * the file as it was and list the bad fields in a fixed order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "StateCodec.h"
#include "StateFixture.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;

// Indexed by the same number as the three-element field arrays, so the order here decides which
// record each text is expected in.
const std::uint32_t kBases[] = {kHero, kGirl, kSprite};

// The cast keeps the low 16 bits only, so a value has to lie in 0 to 65535 to be expected as
// written.
void Expect16(Bytes& b, std::uint32_t at, int value) { PutWord16(b, at, static_cast<std::uint16_t>(value)); }

// Loads `file` into `fields` and gives the identity a save checks against.
FileIdentity Load(const std::filesystem::path& file, EditorFields& fields) {
    // EXPECT rather than ASSERT, because ASSERT can only return from a void function. After a
    // failed load the test goes on with an empty identity, already marked as failed.
    auto loaded = LoadState(file, fields);
    EXPECT_TRUE(loaded.ok());
    return loaded.ok() ? loaded.value() : FileIdentity{};
}

// Saves into `file` as it is now, as a save does once the user has chosen
// to overwrite it.
Result<Saved> SaveAsItIs(const std::filesystem::path& file, const EditorFields& fields) {
    // The identity is taken just before the save, so this suits fields filled by hand, with no
    // load to supply one.
    auto identity = IdentifyState(file);
    if (!identity.ok()) return identity.error();
    return SaveState(file, fields, identity.value());
}

// Sets fields and expected bytes side by side, then compares the whole file. Values differ between
// fields and between characters, so two swapped offsets or records can't cancel out.
TEST(SaveState, WritesEveryListedByteAndNothingElse) {
    TempDir dir;
    const Bytes original = PatternState();
    const auto file = dir.Write("state.zst", original);

    EditorFields f;
    Bytes expected = original;
    for (int c = 0; c < 3; ++c) {
        const std::uint32_t r = kBases[c];
        // Level is stored as one less than shown: "10" becomes 9. The comma keeps each field on
        // one line with the byte it should produce.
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
    // These arrays have two elements, not three: index 0 belongs to kGirl and index 1 to kSprite,
    // and nothing is expected for kHero.
    f.txtMPL = {"11", "13"}, expected[kGirl + 5] = 11, expected[kSprite + 5] = 13;
    f.txtMPR = {"12", "14"}, expected[kGirl + 6] = 12, expected[kSprite + 6] = 14;
    f.chkMagic = {true, true};
    // One checkbox fills seven bytes, with a different value for each of the two characters.
    for (int k = 0; k < 7; ++k) expected[kGirl + 71 + k] = 0x38, expected[kSprite + 71 + k] = 0x07;

    for (int k = 0; k < 11; ++k) {
        // Entry 0 is stored as 0xFF, not 0; other helmet entries are stored as their own index.
        f.cboHelmet[k] = k, expected[kHelmets + k] = k == 0 ? 0xFF : static_cast<std::uint8_t>(k);
        // Takes the even entries and wraps at 20, so slots 0 and 10 both select entry 0 and expect
        // 0xFF. Slot 3 selects entry 6, stored as 6 + 21 = 27.
        const int armor = (k * 2) % 20;
        f.cboArmor[k] = armor, expected[kArmor + k] = armor == 0 ? 0xFF : static_cast<std::uint8_t>(armor + 21);
        // Accessories are stored as index + 42, so slot 0 selects entry 10 and expects 52. Slot 10
        // reaches entry 20, the last one, stored as 62.
        f.cboAcc[k] = k + 10, expected[kAccessories + k] = static_cast<std::uint8_t>(k + 52);
    }
    f.chkItemRing = true;
    const std::uint8_t ring[12] = {0, 1, 2, 3, 4, 5, 10, 38, 39, 40, 41, 0xFF};
    for (int k = 0; k < 12; ++k) expected[kRing + k] = ring[k];
    f.chkMoney = true;
    const std::uint8_t money[4] = {0x7F, 0x96, 0x98, 0x00};
    for (int k = 0; k < 4; ++k) expected[kMoney + k] = money[k];
    f.chkWep.fill(true);
    f.chkMana.fill(true);
    for (int k = 0; k < 8; ++k) expected[kWeaponRun + k] = 0x08, expected[kManaRun + k] = 0x01;

    const auto result = SaveAsItIs(file, f);
    ASSERT_TRUE(result.ok());
    EXPECT_TRUE(SameBytes(expected, ReadAll(file)));
    EXPECT_TRUE(result.value().listsAtFirst.empty());  // every list had a selection
}

// Loading and saving without an edit has to keep every text field's bytes. List bytes that select
// no real item turn into 0xFF, and the runs that loading doesn't read back are cleared.
TEST(SaveState, SavingRightAfterLoadingChangesOnlyTheWriteOnlyRuns) {
    TempDir dir;
    Bytes original = PatternState();
    // Slots holding "Nothing", items, and bytes outside each table.
    const std::uint8_t helmets[11] = {0, 5, 0xFF, 21, 20, 1, 0x80, 3, 0, 19, 22};
    const std::uint8_t armor[11] = {21, 22, 20, 41, 40, 27, 23, 0, 0xFF, 30, 21};
    const std::uint8_t accessories[11] = {42, 43, 41, 63, 62, 50, 0, 0xFF, 44, 42, 55};
    // The three tables put values on and just past their edges: armor entries occupy 21 to 40, so
    // 20 and 41 fall outside, as 41 and 63 do for accessories.
    for (int k = 0; k < 11; ++k)
        original[kHelmets + k] = helmets[k], original[kArmor + k] = armor[k], original[kAccessories + k] = accessories[k];
    original[kGirl] = 0xFF;  // level 256
    // Words with the top bit set have to come back unchanged, which would fail if the text form
    // lost the sign or the upper half.
    Expect16(original, kSprite + 1, 0xFFFF);
    Expect16(original, kHero + 39, 0x8000);
    const auto file = dir.Write("state.zst", original);

    EditorFields f;
    const FileIdentity loaded = Load(file, f);
    const auto result = SaveState(file, f, loaded);
    ASSERT_TRUE(result.ok());

    Bytes expected = original;
    auto slot = [](std::uint8_t v, int first, int count) -> std::uint8_t {
        // The first comparison is strict because `first` itself is entry 0. With armor, 21 becomes
        // 0xFF, 22 and 40 stay, and 41 becomes 0xFF.
        return v > first && v < first + count ? v : 0xFF;  // "Nothing" and "Equipped" write 0xFF
    };
    for (int k = 0; k < 11; ++k) {
        expected[kHelmets + k] = slot(helmets[k], 0, 21);
        expected[kArmor + k] = slot(armor[k], 21, 20);
        expected[kAccessories + k] = slot(accessories[k], 42, 21);
    }
    // Loading leaves these checkboxes clear whatever the file holds, so an unedited save writes
    // their unchecked bytes.
    for (int k = 0; k < 12; ++k) expected[kRing + k] = 0xFF;
    for (int k = 0; k < 4; ++k) expected[kMoney + k] = 0;
    for (int k = 0; k < 8; ++k) expected[kWeaponRun + k] = 0, expected[kManaRun + k] = 0;
    EXPECT_TRUE(SameBytes(expected, ReadAll(file)));
}

TEST(SaveState, EncodesSingleFields) {
    // `edit` runs on freshly loaded fields; `bytes` is what the file should then hold from
    // `offset` on.
    struct Case {
        const char* what;
        std::function<void(EditorFields&)> edit;
        std::uint32_t offset;
        Bytes bytes;
    };
    // Level 99 is stored as 98, or 0x62. Level 0 wraps to 0xFF, the same byte as level 256. 999 is
    // 0x03E7, written low byte first. The two suits share a name but must keep their own entries:
    // 2 + 21 = 23 and 6 + 21 = 27.
    const Case cases[] = {
        {"weapon 3 only", [](EditorFields& f) { f.chkWep[3] = true; }, kWeaponRun, {0, 0, 0, 8, 0, 0, 0, 0}},
        {"weapons unchecked", [](EditorFields&) {}, kWeaponRun, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"mana 0 and 7", [](EditorFields& f) { f.chkMana[0] = f.chkMana[7] = true; }, kManaRun, {1, 0, 0, 0, 0, 0, 0, 1}},
        {"money checked", [](EditorFields& f) { f.chkMoney = true; }, kMoney, {0x7F, 0x96, 0x98, 0x00}},
        {"money unchecked", [](EditorFields&) {}, kMoney, {0, 0, 0, 0}},
        {"item ring checked", [](EditorFields& f) { f.chkItemRing = true; }, kRing, {0, 1, 2, 3, 4, 5, 10, 38, 39, 40, 41, 0xFF}},
        {"item ring unchecked", [](EditorFields&) {}, kRing, Bytes(12, 0xFF)},
        {"HP 999", [](EditorFields& f) { f.txtHPL[0] = "999"; }, kHero + 1, {0xE7, 0x03}},
        {"HP -1", [](EditorFields& f) { f.txtHPL[1] = "-1"; }, kGirl + 1, {0xFF, 0xFF}},
        {"defense 2.5 rounds to even", [](EditorFields& f) { f.txtDef[2] = "2.5"; }, kSprite + 36, {0x02, 0x00}},
        {"magic defense 65536", [](EditorFields& f) { f.txtMag[0] = "65536"; }, kHero + 39, {0x00, 0x10}},
        {"level 1", [](EditorFields& f) { f.txtLevel[0] = "1"; }, kHero, {0x00}},
        {"level 0", [](EditorFields& f) { f.txtLevel[0] = "0"; }, kHero, {0xFF}},
        {"level 256", [](EditorFields& f) { f.txtLevel[0] = "256"; }, kHero, {0xFF}},
        {"level 99", [](EditorFields& f) { f.txtLevel[2] = "99"; }, kSprite, {0x62}},
        {"first Kung Fu Suit", [](EditorFields& f) { f.cboArmor[0] = 2; }, kArmor, {23}},
        {"second Kung Fu Suit", [](EditorFields& f) { f.cboArmor[0] = 6; }, kArmor, {27}},
        {"Wristband", [](EditorFields& f) { f.cboAcc[10] = 20; }, kAccessories + 10, {62}},
        {"Faerie Helm", [](EditorFields& f) { f.cboHelmet[4] = 20; }, kHelmets + 4, {20}},
        {"Nothing", [](EditorFields& f) { f.cboHelmet[4] = 0; }, kHelmets + 4, {0xFF}},
        {"no selection", [](EditorFields& f) { f.cboAcc[2] = std::nullopt; }, kAccessories + 2, {0xFF}},
    };
    // Each case gets its own directory and file, so no edit carries over into the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const Bytes original = PatternState();
        const auto file = dir.Write("state.zst", original);
        EditorFields f;
        const FileIdentity loaded = Load(file, f);
        c.edit(f);
        const auto result = SaveState(file, f, loaded);
        ASSERT_TRUE(result.ok());
        const Bytes saved = ReadAll(file);
        // Looks only at the bytes the case names; the whole-file comparisons are in the tests
        // above.
        for (std::size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(saved[c.offset + i], c.bytes[i]) << "byte " << i;
    }
}

// An unchecked magic box leaves the file's bytes alone, unlike weapons and mana, where unchecked
// writes zeros.
TEST(SaveState, MagicIsWrittenOnlyWhenChecked) {
    TempDir dir;
    const Bytes original = PatternState();
    const auto file = dir.Write("state.zst", original);
    EditorFields f;
    const FileIdentity loaded = Load(file, f);

    f.chkMagic = {false, true};
    auto first = SaveState(file, f, loaded);
    ASSERT_TRUE(first.ok());
    Bytes saved = ReadAll(file);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(saved[kGirl + 71 + k], original[kGirl + 71 + k]);
        EXPECT_EQ(saved[kSprite + 71 + k], 0x07);
    }
    f.chkMagic = {true, false};
    // The first save rewrote the file, so this one passes the identity which that save returned
    // instead of `loaded`.
    ASSERT_TRUE(SaveState(file, f, first.value().identity).ok());
    saved = ReadAll(file);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(saved[kGirl + 71 + k], 0x38);
        EXPECT_EQ(saved[kSprite + 71 + k], 0x07);  // left as the last save wrote it
    }
}

TEST(SaveState, ListsWithoutSelectionSelectNothingAfterwards) {
    TempDir dir;
    Bytes original = PatternState();
    original[kHelmets + 2] = 0xFF;  // no entry of the table
    original[kArmor + 5] = 22;      // "Overalls"
    const auto file = dir.Write("state.zst", original);
    EditorFields f;
    const FileIdentity loaded = Load(file, f);
    // 0xFF loads as no selection, not as entry 0, although entry 0 is also saved as 0xFF.
    ASSERT_EQ(f.cboHelmet[2], std::nullopt);
    f.cboAcc[1] = std::nullopt;
    f.txtStr[1] = "12";

    const auto result = SaveState(file, f, loaded);
    ASSERT_TRUE(result.ok());
    // ShowIn works on a copy, so `f` still holds what was given to the save.
    EditorFields shown = f;
    result.value().ShowIn(shown);
    EXPECT_EQ(shown.cboHelmet[2], 0);
    EXPECT_EQ(shown.cboAcc[1], 0);
    // Stored 22 is entry 22 - 21 = 1, and a list that had a selection keeps it.
    EXPECT_EQ(shown.cboArmor[5], 1);
    // Everything else is shown as it was given.
    EditorFields expected = f;
    // Covers all lists, since the pattern bytes may leave other slots without a selection too.
    for (auto* run : {&expected.cboHelmet, &expected.cboArmor, &expected.cboAcc})
        for (Slot& list : *run) list = list.value_or(0);
    EXPECT_EQ(shown, expected);
    const Bytes saved = ReadAll(file);
    EXPECT_EQ(saved[kHelmets + 2], 0xFF);
    EXPECT_EQ(saved[kAccessories + 1], 0xFF);
}

// Indices into the codec's field and run tables, as a refusal names them.
constexpr std::size_t kLevel = 0, kHPL = 1, kHPR = 2, kMPL = 3, kMPR = 4, kStr = 5, kAgi = 6, kHit = 10, kDef = 13,
                      kMag = 14;
// The accessories run is index 2, written as a plain number in RefusalListsEveryBadField.
constexpr std::size_t kArmorRun = 1;

constexpr Accepted kByte{ValueForm::WholeNumber, 0, 255};
// Reaches one past a byte because the stored value is one less: 256 is stored as 255.
constexpr Accepted kLevelValues{ValueForm::WholeNumber, 0, 256};
// The range a refusal reports, not the exact test for refusing: "-1" in an HP field is saved as
// 0xFFFF in EncodesSingleFields.
constexpr Accepted kWord{ValueForm::Number, 0, 65535};

// One bad field is enough to stop the whole save, including the valid changes made with it.
TEST(SaveState, RefusesBadFieldsAndWritesNothing) {
    struct Case {
        std::function<void(EditorFields&)> edit;
        FieldProblem listed;
    };
    // A TextFieldRef names the field and then the character. For the two-element arrays the
    // character is the index plus one, so txtMPL[1] is reported as character 2.
    const Case cases[] = {
        {[](EditorFields& f) { f.txtStr[1] = "256"; }, {TextFieldRef{kStr, 1}, "256", kByte}},
        {[](EditorFields& f) { f.txtStr[1] = "-1"; }, {TextFieldRef{kStr, 1}, "-1", kByte}},
        {[](EditorFields& f) { f.txtLevel[0] = "257"; }, {TextFieldRef{kLevel, 0}, "257", kLevelValues}},
        {[](EditorFields& f) { f.txtLevel[2] = ""; }, {TextFieldRef{kLevel, 2}, "", kLevelValues}},
        {[](EditorFields& f) { f.txtMPL[1] = "x"; }, {TextFieldRef{kMPL, 2}, "x", kByte}},
        {[](EditorFields& f) { f.txtMPR[0] = "1.5"; }, {TextFieldRef{kMPR, 1}, "1.5", kByte}},
        {[](EditorFields& f) { f.txtHPL[0] = ""; }, {TextFieldRef{kHPL, 0}, "", kWord}},
        {[](EditorFields& f) { f.txtDef[1] = "abc"; }, {TextFieldRef{kDef, 1}, "abc", kWord}},
        {[](EditorFields& f) { f.txtMag[2] = "2147483648"; }, {TextFieldRef{kMag, 2}, "2147483648", kWord}},
        {[](EditorFields& f) { f.txtHit[0] = "99 9"; }, {TextFieldRef{kHit, 0}, "99 9", kByte}},
        {[](EditorFields& f) { f.cboArmor[3] = 20; }, {SlotRef{kArmorRun, 3}, "20", {ValueForm::ListEntry, 0, 19}}},
        {[](EditorFields& f) { f.cboArmor[10] = -1; }, {SlotRef{kArmorRun, 10}, "-1", {ValueForm::ListEntry, 0, 19}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed.text);
        TempDir dir;
        Bytes original = PatternState();
        // Shows that a missing selection is no problem in itself, as only the edited field may be
        // listed.
        original[kHelmets] = 0xFF;  // a list with no selection
        const auto file = dir.Write("state.zst", original);
        EditorFields f;
        const FileIdentity loaded = Load(file, f);
        c.edit(f);
        // Gives the save other bytes to change, so anything written before the refusal would show
        // in the comparison below.
        f.chkMoney = f.chkItemRing = true;

        const auto result = SaveState(file, f, loaded);
        ASSERT_TRUE(result.failed());
        EXPECT_EQ(result.error().kind, ErrorKind::BadFields);
        EXPECT_EQ(result.error().path, file);
        EXPECT_EQ(result.error().fields, std::vector<FieldProblem>{c.listed});
        EXPECT_TRUE(SameBytes(original, ReadAll(file)));
    }
}

// Checking goes on after the first problem, so the user can see all of them at once.
TEST(SaveState, RefusalListsEveryBadField) {
    TempDir dir;
    const Bytes original = PatternState();
    const auto file = dir.Write("state.zst", original);
    EditorFields f;
    const FileIdentity loaded = Load(file, f);
    f.txtAgi[0] = "300";
    f.txtHPR[2] = "";
    f.txtLevel[1] = "-2";
    f.cboAcc[7] = 21;
    const auto result = SaveState(file, f, loaded);
    ASSERT_TRUE(result.failed());
    // The order matters and is not that of the edits: lists come first, then byte fields, then
    // levels, then words. So kAgi precedes kLevel despite its higher index.
    const std::vector<FieldProblem> listed{
        {SlotRef{2, 7}, "21", {ValueForm::ListEntry, 0, 20}},
        {TextFieldRef{kAgi, 0}, "300", kByte},
        {TextFieldRef{kLevel, 1}, "-2", kLevelValues},
        {TextFieldRef{kHPR, 2}, "", kWord},
    };
    EXPECT_EQ(result.error().fields, listed);
    EXPECT_TRUE(SameBytes(original, ReadAll(file)));
}

// The bad text shows that the empty path is checked before the fields: the save counts as skipped,
// not refused.
TEST(SaveState, EmptyPathDoesNothing) {
    EditorFields f;
    f.txtStr[0] = "not a number";
    EXPECT_TRUE(SaveState("", f, FileIdentity{}).skipped());
    EXPECT_TRUE(IdentifyState("").skipped());
}

}  // namespace
}  // namespace vantrel
