// Encoding chosen parts of the fields: each part gives its own bytes and
// no others, with the same bytes and the same refusals as a full save.
// The expected bytes are at ZSNES file offsets, the work-RAM address plus
// the fixed place of the work RAM in such a file.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string_view>

#include "FieldEncoding.h"
#include "StateCodec.h"
#include "StateFixture.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;
namespace fm = fieldmap;

using ByteMap = std::map<std::uint32_t, std::uint8_t>;

constexpr std::uint32_t kZsnesWorkRam = 0xC13;

// A later patch for an offset overwrites an earlier one here, and order is lost, so equal maps
// mean equal final bytes and not equal patch lists.
ByteMap Written(const Patches& patches) {
    ByteMap bytes;
    for (const Patch& p : patches) bytes[p.offset + kZsnesWorkRam] = p.value;
    return bytes;
}

ByteMap Consecutive(std::uint32_t offset, std::size_t count, std::uint8_t value) {
    ByteMap bytes;
    for (std::size_t k = 0; k < count; ++k) bytes[offset + static_cast<std::uint32_t>(k)] = value;
    return bytes;
}

// Gives the table row that a control's name stands on, so the tests don't depend on row order. An
// unknown name marks the test failed and returns row 0; ADD_FAILURE is used because the ASSERT
// macros can't return from a function that gives a value.
std::size_t FieldRow(std::string_view control) {
    for (std::size_t r = 0; r < fm::kCharacterFields.size(); ++r)
        if (fm::kCharacterFields[r].name == control) return r;
    ADD_FAILURE() << control;
    return 0;
}
std::size_t RunRow(std::string_view control) {
    for (std::size_t r = 0; r < fm::kEquipmentRuns.size(); ++r)
        if (fm::kEquipmentRuns[r].name == control) return r;
    ADD_FAILURE() << control;
    return 0;
}
std::size_t BoxRow(std::string_view control) {
    for (std::size_t r = 0; r < fm::kBoxRuns.size(); ++r)
        if (fm::kBoxRuns[r].name == control) return r;
    ADD_FAILURE() << control;
    return 0;
}

// Fields as a load leaves them: the texts hold numbers that encode, and the check boxes are still
// clear. A test can then spoil or tick just the parts it is about.
EditorFields LoadedFields() {
    TempDir dir;
    EditorFields fields;
    EXPECT_TRUE(LoadState(dir.Write("state.zst", PatternState()), fields).ok());
    return fields;
}

TEST(EncodeState, EverythingIsEveryFieldOfTheTable) {
    EditorFields fields = LoadedFields();
    // A mix of set and cleared parts, so that both forms pass through the comparison: a slot
    // without selection beside one with a position, and run and magic boxes of which just some are
    // ticked.
    fields.cboArmor[4] = std::nullopt;
    fields.cboAcc[2] = 5;
    fields.chkItemRing = fields.chkMoney = true;
    fields.chkWep[3] = fields.chkMana[0] = fields.chkMana[7] = true;
    fields.chkMagic[0] = true;

    FieldSelection all;
    // Pairs each row with each character, the Hero's MP included. That pair has no bytes of its
    // own and must be accepted without giving a patch.
    for (std::size_t f = 0; f < fm::kCharacterFields.size(); ++f)
        for (int c = 0; c < kCharacters; ++c) all.fields.push_back(TextFieldRef{f, c});
    for (std::size_t r = 0; r < fm::kEquipmentRuns.size(); ++r)
        for (int k = 0; k < kSlots; ++k) all.fields.push_back(SlotRef{r, k});
    all.itemRing = all.money = true;
    for (auto& run : all.boxes) run.fill(true);
    all.magic.fill(true);

    const auto selected = EncodeState(fields, all);
    const auto saved = EncodeState(fields, FieldSelection::Everything());
    ASSERT_TRUE(selected.ok() && saved.ok());
    EXPECT_EQ(Written(selected.value()), Written(saved.value()));
    // The maps fold patches for the same offset into one, so a byte given twice would go unseen
    // without comparing the counts.
    EXPECT_EQ(selected.value().size(), saved.value().size());
}

TEST(EncodeState, EachPartWritesItsOwnBytesOnly) {
    const std::size_t wep = BoxRow("chkWep"), mana = BoxRow("chkMana");
    struct Case {
        const char* what;
        // Sets the value and selects the part in one step. A case that sets a value without
        // selecting it, such as "nothing", expects no bytes.
        std::function<void(EditorFields&, FieldSelection&)> choose;
        // Compared as a whole map, so one stray byte outside the part fails the case just as a
        // missing one does.
        ByteMap expected;
    };
    // Worked values: level "50" is stored as 49, one less than shown. HP "300" is 0x012C and goes
    // low byte first, 0x2C at +3 and 0x01 at +4. The Sprite is character 2 but its MP text has
    // index 1, as the Hero has none. Armor position 6 becomes 21 + 6 = 27, and a slot without
    // selection becomes 0xFF. Unchecked parts differ: the ring writes twelve 0xFF bytes and a
    // weapon box writes 0, while magic writes nothing.
    const std::vector<Case> cases{
        {"level", [](EditorFields& f, FieldSelection& s) { f.txtLevel[0] = "50", s.fields = {TextFieldRef{FieldRow("txtLevel"), 0}}; },
         {{kHero, 49}}},
        {"word", [](EditorFields& f, FieldSelection& s) { f.txtHPR[1] = "300", s.fields = {TextFieldRef{FieldRow("txtHPR"), 1}}; },
         {{kGirl + 3, 0x2C}, {kGirl + 4, 0x01}}},
        {"sprite MP", [](EditorFields& f, FieldSelection& s) { f.txtMPL[1] = "9", s.fields = {TextFieldRef{FieldRow("txtMPL"), 2}}; },
         {{kSprite + 5, 9}}},
        {"the Hero's MP", [](EditorFields&, FieldSelection& s) { s.fields = {TextFieldRef{FieldRow("txtMPL"), 0}}; }, {}},
        {"slot", [](EditorFields& f, FieldSelection& s) { f.cboArmor[1] = 6, s.fields = {SlotRef{RunRow("cboArmor"), 1}}; },
         {{kArmor + 1, 27}}},
        {"no selection", [](EditorFields& f, FieldSelection& s) { f.cboHelmet[0] = std::nullopt, s.fields = {SlotRef{RunRow("cboHelmet"), 0}}; },
         {{kHelmets, 0xFF}}},
        {"ring", [](EditorFields& f, FieldSelection& s) { f.chkItemRing = s.itemRing = true; },
         {{kRing, 0}, {kRing + 1, 1}, {kRing + 2, 2}, {kRing + 3, 3}, {kRing + 4, 4}, {kRing + 5, 5}, {kRing + 6, 10},
          {kRing + 7, 38}, {kRing + 8, 39}, {kRing + 9, 40}, {kRing + 10, 41}, {kRing + 11, 0xFF}}},
        {"ring unchecked", [](EditorFields&, FieldSelection& s) { s.itemRing = true; }, Consecutive(kRing, 12, 0xFF)},
        {"money", [](EditorFields& f, FieldSelection& s) { f.chkMoney = s.money = true; },
         {{kMoney, 0x7F}, {kMoney + 1, 0x96}, {kMoney + 2, 0x98}, {kMoney + 3, 0}}},
        {"weapon", [wep](EditorFields& f, FieldSelection& s) { f.chkWep[3] = s.boxes[wep][3] = true; }, {{kWeaponRun + 3, 0x08}}},
        {"weapon unchecked", [wep](EditorFields&, FieldSelection& s) { s.boxes[wep][5] = true; }, {{kWeaponRun + 5, 0}}},
        {"mana", [mana](EditorFields& f, FieldSelection& s) { f.chkMana[7] = s.boxes[mana][7] = true; }, {{kManaRun + 7, 0x01}}},
        {"magic", [](EditorFields& f, FieldSelection& s) { f.chkMagic[1] = s.magic[1] = true; }, Consecutive(kSprite + kMagic, 7, 0x07)},
        {"magic unchecked", [](EditorFields&, FieldSelection& s) { s.magic[0] = true; }, {}},
        {"nothing", [](EditorFields& f, FieldSelection&) { f.chkMoney = f.chkItemRing = true; }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EditorFields fields;  // every text empty: a save would refuse them all
        FieldSelection selection;
        c.choose(fields, selection);
        const auto patches = EncodeState(fields, selection);
        // Success here also shows that the empty texts outside the selection were not checked.
        ASSERT_TRUE(patches.ok());
        EXPECT_EQ(Written(patches.value()), c.expected);
    }
}

TEST(EncodeState, RefusesSelectedFieldsAsASaveDoes) {
    EditorFields fields = LoadedFields();
    // Four ways to be refused: 300 does not fit the strength byte, "abc" is no number, an empty
    // text has no value, and helmet position 21 is one past the last, 20.
    fields.txtStr[0] = "300";
    fields.txtLevel[1] = "abc";
    fields.txtDef[2] = "";
    fields.cboHelmet[2] = 21;
    const FieldRef strength = TextFieldRef{FieldRow("txtStr"), 0}, level = TextFieldRef{FieldRow("txtLevel"), 1},
                   defense = TextFieldRef{FieldRow("txtDef"), 2}, helmet = SlotRef{RunRow("cboHelmet"), 2};

    // The inner braces fill the selection's field list, and ring, money and boxes stay unselected.
    // The Hero's HP is valid and stands among the bad fields, so five fields are selected but four
    // problems are expected.
    const auto refused = EncodeState(fields, {{strength, TextFieldRef{FieldRow("txtHPL"), 0}, level, defense, helmet}});
    ASSERT_TRUE(refused.failed());
    EXPECT_EQ(refused.error().kind, ErrorKind::BadFields);
    const auto saved = EncodeState(fields);
    ASSERT_TRUE(saved.failed());
    EXPECT_EQ(refused.error().fields.size(), 4u);
    // Looks up each problem of the full save among those of the selection, so the order in which
    // the two report them does not matter.
    for (const FieldProblem& problem : saved.error().fields)
        EXPECT_NE(std::find(refused.error().fields.begin(), refused.error().fields.end(), problem), refused.error().fields.end());

    // A bad field that is not selected is not looked at.
    const auto other = EncodeState(fields, {{TextFieldRef{FieldRow("txtHPL"), 0}}});
    ASSERT_TRUE(other.ok());
    // One patch per byte: HP is a 16-bit word, hence two.
    EXPECT_EQ(other.value().size(), 2u);
}

}  // namespace
}  // namespace vantrel
