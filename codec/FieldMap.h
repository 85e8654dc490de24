// Everything the editor knows about a save-state file: one table of
// fixed byte positions and the item tables shown in the window.
// Loading and saving both walk these tables; no offset appears elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "EditorFields.h"

namespace vantrel::fieldmap {

// Every listed offset lies in [kFirstOffset, kMinimumFileSize): the highest
// is 0xF1E1, so a usable file has at least kMinimumFileSize bytes.
inline constexpr std::uint32_t kFirstOffset = 0xD837;
inline constexpr std::uint32_t kMinimumFileSize = 0xF1E2;

enum class Encoding {
    Byte,   // unsigned byte as decimal text
    Level,  // byte plus one as decimal text
    Word,   // 16-bit little-endian word as unsigned decimal text
};

// ---- Character records -------------------------------------------------

struct Character {
    std::string_view name;       // also the page caption ("Girl")
    std::uint32_t base;          // offset of the record
    std::optional<int> mpIndex;  // index into txtMPL/txtMPR/chkMagic; none for the Hero
};

inline constexpr std::array<Character, kCharacters> kCharacterRecords{{
    {"Hero", 0xED94, std::nullopt},
    {"Girl", 0xEF94, 0},
    {"Sprite", 0xF194, 1},
}};

// One text-field array and the record value it shows.
struct CharacterField {
    std::string_view name;     // control name, e.g. "txtHPL"
    std::uint32_t offset;      // relative to the record base
    Encoding encoding;
    int maxChars;              // what the user may type
    std::string_view caption;  // for messages: "Girl: Strength"
    bool magicUsersOnly;       // indexed by Character::mpIndex instead of the character
    std::string* (*member)(EditorFields&, int index);
};

// The text field of `field` for character `character` (0..2), or null
// where that character has no such field (the Hero's MP).
std::string* TextOf(EditorFields& fields, const CharacterField& field, int character);
const std::string* TextOf(const EditorFields& fields, const CharacterField& field, int character);

#define VANTREL_FIELD(member_) [](EditorFields& f, int i) -> std::string* { return &f.member_.at(i); }
inline constexpr std::array<CharacterField, 15> kCharacterFields{{
    {"txtLevel", 0, Encoding::Level, 2, "Level", false, VANTREL_FIELD(txtLevel)},
    {"txtHPL", 1, Encoding::Word, 3, "Current HP", false, VANTREL_FIELD(txtHPL)},
    {"txtHPR", 3, Encoding::Word, 3, "Maximum HP", false, VANTREL_FIELD(txtHPR)},
    {"txtMPL", 5, Encoding::Byte, 2, "Current MP", true, VANTREL_FIELD(txtMPL)},
    {"txtMPR", 6, Encoding::Byte, 2, "Maximum MP", true, VANTREL_FIELD(txtMPR)},
    {"txtStr", 7, Encoding::Byte, 2, "Strength", false, VANTREL_FIELD(txtStr)},
    {"txtAgi", 8, Encoding::Byte, 2, "Agility", false, VANTREL_FIELD(txtAgi)},
    {"txtCon", 9, Encoding::Byte, 2, "Constitution", false, VANTREL_FIELD(txtCon)},
    {"txtInt", 10, Encoding::Byte, 2, "Intelligence", false, VANTREL_FIELD(txtInt)},
    {"txtWis", 11, Encoding::Byte, 2, "Wisdom", false, VANTREL_FIELD(txtWis)},
    {"txtHit", 22, Encoding::Byte, 2, "Hit%", false, VANTREL_FIELD(txtHit)},
    {"txtAtt", 23, Encoding::Byte, 2, "Attack", false, VANTREL_FIELD(txtAtt)},
    {"txtEva", 35, Encoding::Byte, 2, "Evade%", false, VANTREL_FIELD(txtEva)},
    {"txtDef", 36, Encoding::Word, 3, "Defense", false, VANTREL_FIELD(txtDef)},
    {"txtMag", 39, Encoding::Word, 3, "Magic Def.", false, VANTREL_FIELD(txtMag)},
}};
#undef VANTREL_FIELD

// Magic: seven bytes per magic user, written only when its box is checked.
inline constexpr std::uint32_t kMagicOffset = 71;  // relative to the record base
inline constexpr std::uint32_t kMagicLength = 7;
inline constexpr std::array<std::uint8_t, kMagicUsers> kMagicValue{0x38, 0x07};  // Girl, Sprite

// ---- Equipment inventory -----------------------------------------------

inline constexpr std::array<std::string_view, 21> kHelmets{
    "Nothing",      "Bandanna",    "Hair Ribbon",  "Rabite Cap",    "Head Gear",
    "Quill Cap",    "Steel Cap",   "Golden Tiara", "Racoon Cap",    "Quilted Hood",
    "Tiger Cap",    "Circlet",     "Ruby Armet",   "Unicorn Helm",  "Dragon Helm",
    "Duck Helm",    "Needle Helm", "Cocktrice Cap", "Amulet Helm",  "Griffin Helm",
    "Faerie Helm"};

// "Kung Fu Suit" stands twice; the two are distinct positions.
inline constexpr std::array<std::string_view, 20> kArmor{
    "Nothing",     "Overalls",     "Kung Fu Suit",  "Midge Robe",    "Chain Vest",
    "Spikey Suit", "Kung Fu Suit", "Fancy Overalls", "Chest Guard",  "Golden Vest",
    "Ruby Vest",   "Tiger Suit",   "Tiger Bikini",  "Magical Armor", "Tortoise Mail",
    "Flower Suit", "Battle Suit",  "Vest Guard",    "Vampire Cape",  "Power Suit"};

// U+00B4 (acute accent) in two names, a plain apostrophe in "Faerie's Ring".
inline constexpr std::array<std::string_view, 21> kAccessories{
    "Nothing",       "Faerie's Ring", "Elbow Pad",     "Power Wrist",     "Cobra Bracelet",
    "Wolf\u00B4s Band", "Silver Band", "Golem Ring",   "Frosty Ring",     "Ivy AMulet",
    "Gold Bracelet", "Shield Ring",   "Lazuri Ring",   "Guardian Ring",   "Gauntlet",
    "Ninja Gloves",  "Dragon ring",   "Watcher Ring",  "Imp\u00B4s Ring", "Amulet Ring",
    "Wristband"};

inline constexpr std::uint8_t kEmptySlot = 0xFF;  // what "Nothing" writes

struct EquipmentRun {
    std::string_view name;     // control array name, e.g. "cboHelmet"
    std::string_view caption;  // frame caption, e.g. "Helmet"
    std::uint32_t offset;      // slot 0; slots follow one byte apart
    std::uint8_t firstByte;    // byte read as list position 0
    std::span<const std::string_view> items;
    std::array<SlotList, kSlots> EditorFields::*lists;
};

inline constexpr std::array<EquipmentRun, 3> kEquipmentRuns{{
    {"cboHelmet", "Helmet", 0xD837, 0, kHelmets, &EditorFields::cboHelmet},
    {"cboArmor", "Armor", 0xD843, 21, kArmor, &EditorFields::cboArmor},
    {"cboAcc", "Accessories", 0xD84F, 42, kAccessories, &EditorFields::cboAcc},
}};

// The text a slot list shows when its byte is outside the run's table.
inline constexpr std::string_view kEquippedText = "Equipped";

// ---- Check-box runs (written only, never read) ----------------------

struct RingItem {
    std::string_view name;  // tool tip of chkItem(k)
    std::uint8_t id;        // byte written when "Have All Items" is checked
};

inline constexpr std::array<RingItem, kRingItems> kRingItemTable{{
    {"Candy", 0},        {"Chocolate", 1},     {"Royal Jam", 2},    {"Faerie Walnut", 3},
    {"Medical Herb", 4}, {"Cup of Wishes", 5}, {"Barrel", 10},      {"Magic Rope", 38},
    {"Flammie Drum", 39}, {"Moogle Belt", 40}, {"Midge Mallet", 41},
}};

// Twelve bytes: the eleven ids (or 0xFF each) and a closing 0xFF.
inline constexpr std::uint32_t kRingOffset = 0xD85B;
inline constexpr std::uint32_t kRingLength = kRingItems + 1;
inline constexpr std::uint8_t kRingEmpty = 0xFF;

// Money: 9,999,999 in three bytes, least significant first, then a zero.
inline constexpr std::uint32_t kMoneyOffset = 0xD87D;
inline constexpr std::array<std::uint8_t, 4> kMoneyChecked{0x7F, 0x96, 0x98, 0x00};
inline constexpr std::array<std::uint8_t, 4> kMoneyUnchecked{0x00, 0x00, 0x00, 0x00};

// A run of one byte per check box.
struct BoxRun {
    std::string_view name;  // control array name, e.g. "chkWep"
    std::uint32_t offset;
    std::uint8_t checked;
    std::uint8_t unchecked;
    std::array<CheckState, 8> EditorFields::*boxes;
    std::array<std::string_view, 8> captions;
};

inline constexpr std::array<BoxRun, 2> kBoxRuns{{
    {"chkMana", 0xDBA3, 0x01, 0x00, &EditorFields::chkMana,
     {"Mana Power 1", "Mana Power 2", "Mana Power 3", "Mana Power 4", "Mana Power 5",
      "Mana Power 6", "Mana Power 7", "Mana Power 8"}},
    {"chkWep", 0xD867, 0x08, 0x00, &EditorFields::chkWep,
     {"Gloves", "Sword", "Axe", "Spear", "Whip", "Bow", "Boomerang", "Javelin"}},
}};

static_assert(kWeapons == 8 && kManaPowers == 8, "BoxRun holds eight boxes");

}  // namespace vantrel::fieldmap
