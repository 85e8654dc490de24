// What the runs behind the check boxes hold, read back from a file's field
// block: the bytes at the tests' own offsets, in the tables' terms, and
// what a save of the boxes writes reads back as the boxes it wrote.
#include <gtest/gtest.h>

#include "StateCodec.h"
#include "StateFixture.h"

namespace vantrel {
namespace {
using namespace vantrel::testing;
using Holds = BoxesShown::Holds;

BoxesShown CoveredIn(const std::filesystem::path& file) {
    auto identity = IdentifyState(file);
    EXPECT_TRUE(identity.ok());
    const auto shown = identity.ok() ? Covered(identity.value()) : std::nullopt;
    EXPECT_TRUE(shown.has_value());
    return shown.value_or(BoxesShown{});
}

void Put(Bytes& bytes, std::uint32_t at, std::initializer_list<std::uint8_t> values) {
    for (const std::uint8_t v : values) bytes.at(at++) = v;
}

TEST(Covered, ReadsEachRunAtItsPlaceAndNamesWhatTheTablesName) {
    TempDir dir;
    Bytes bytes = PatternState();
    Put(bytes, kMoney, {0x40, 0xE2, 0x01, 0x00});  // 123456
    Put(bytes, kRing, {3, 0xFF, 41, 0x07, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    Put(bytes, kWeaponRun, {0x08, 0x00, 0x05, 0x08, 0x00, 0x00, 0x00, 0x01});
    Put(bytes, kManaRun, {0x01, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01});
    Put(bytes, kGirl + kMagic, {0x38, 0x38, 0x38, 0x38, 0x38, 0x38, 0x38});
    Put(bytes, kSprite + kMagic, {0x07, 0x07, 0x07, 0x07, 0x07, 0x07, 0x00});
    const BoxesShown shown = CoveredIn(dir.Write("state.zst", bytes));

    EXPECT_EQ(shown.money, 123456u);
    EXPECT_EQ(shown.ring[0].item, std::optional<std::size_t>(3));   // Faerie Walnut
    EXPECT_EQ(shown.ring[1].item, std::nullopt);                    // empty
    EXPECT_EQ(shown.ring[2].item, std::optional<std::size_t>(10));  // Midge Mallet
    EXPECT_EQ(shown.ring[3].item, std::nullopt);                    // no item of the ring
    EXPECT_EQ(shown.ring[3].byte, 0x07);

    // Weapons tick with 0x08, mana powers with 0x01; both untick with 0.
    const std::size_t mana = 0, weapons = 1;
    ASSERT_EQ(fieldmap::kBoxRuns[weapons].name, "chkWep");
    const Holds weaponHolds[] = {Holds::Ticked, Holds::Unticked, Holds::Other, Holds::Ticked,
                                 Holds::Unticked, Holds::Unticked, Holds::Unticked, Holds::Other};
    const Holds manaHolds[] = {Holds::Ticked, Holds::Unticked, Holds::Unticked, Holds::Other,
                               Holds::Unticked, Holds::Unticked, Holds::Unticked, Holds::Ticked};
    for (std::size_t k = 0; k < 8; ++k) {
        EXPECT_EQ(shown.boxes[weapons][k].holds, weaponHolds[k]) << "weapon " << k;
        EXPECT_EQ(shown.boxes[mana][k].holds, manaHolds[k]) << "mana power " << k;
    }
    EXPECT_EQ(shown.boxes[weapons][2].byte, 0x05);

    EXPECT_TRUE(shown.allMagic[0]);
    EXPECT_FALSE(shown.allMagic[1]);  // one byte short of all
    EXPECT_EQ(shown.magic[1][6], 0x00);

    EXPECT_EQ(Covered(FileIdentity{}), std::nullopt);  // no field block noted
}

// The window's save writes every box; what it wrote reads back as the
// boxes it wrote, ticked or not (magic, never cleared, aside).
TEST(Covered, WhatASaveOfTheBoxesWritesReadsBackAsThoseBoxes) {
    for (const bool ticked : {true, false}) {
        SCOPED_TRACE(ticked ? "ticked" : "unticked");
        TempDir dir;
        const auto file = dir.Write("state.zst", PatternState());
        EditorFields fields;
        ASSERT_TRUE(LoadState(file, fields).ok());
        fields.chkMoney = fields.chkItemRing = ticked;
        fields.chkWep.fill(ticked);
        fields.chkMana.fill(ticked);
        fields.chkMagic.fill(ticked);
        auto loaded = IdentifyState(file);
        ASSERT_TRUE(loaded.ok());
        auto saved = SaveState(file, fields, loaded.value());
        ASSERT_TRUE(saved.ok());
        const auto shown = Covered(saved.value().identity);
        ASSERT_TRUE(shown.has_value());
        EXPECT_EQ(*shown, CoveredIn(file));  // the identity notes what the file holds

        EXPECT_EQ(shown->money, ticked ? 9'999'999u : 0u);
        for (std::size_t k = 0; k < kRingItems; ++k)
            EXPECT_EQ(shown->ring[k].item, ticked ? std::optional<std::size_t>(k) : std::nullopt) << "ring " << k;
        EXPECT_EQ(shown->ring.back().byte, 0xFF);
        for (const auto& run : shown->boxes)
            for (const auto& box : run) EXPECT_EQ(box.holds, ticked ? Holds::Ticked : Holds::Unticked);
        if (ticked) {
            EXPECT_EQ(shown->allMagic, (std::array<bool, kMagicUsers>{true, true}));
        }
    }
}

}  // namespace
}  // namespace vantrel
