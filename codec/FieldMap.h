// Everything the editor knows about a save state: one table of fixed
// work-RAM addresses and the item tables shown in the window. Loading and
// saving both walk these tables; no address appears elsewhere. Addresses
// count from the start of the console's work RAM ($7E0000); where the
// work RAM lies in each kind of file is the containers' business (a ZSNES
// state keeps it at file offset 0xC13, so address 0xCC24 is that file's
// offset 0xD837).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "EditorFields.h"
#include "Result.h"

namespace vantrel::fieldmap {

// Loading reads the one block [kBlockFirst, kBlockEnd) of work RAM, which
// holds every listed address (checked at the end of this file).
inline constexpr std::uint32_t kBlockFirst = 0xCC24;
inline constexpr std::uint32_t kBlockEnd = 0xE5CF;
inline constexpr std::uint32_t kBlockLength = kBlockEnd - kBlockFirst;

enum class Encoding {
    Byte,   // unsigned byte as decimal text
    Level,  // byte plus one as decimal text
    Word,   // 16-bit little-endian word as unsigned decimal text
};

// ---- Character records -------------------------------------------------

struct Character {
    std::string_view name;       // also the page caption ("Girl")
    std::uint32_t base;          // address of the record
    std::optional<int> mpIndex;  // index into txtMPL/txtMPR/chkMagic; none for the Hero
};

inline constexpr std::array<Character, kCharacters> kCharacterRecords{{
    {"Hero", 0xE181, std::nullopt},
    {"Girl", 0xE381, 0},
    {"Sprite", 0xE581, 1},
}};

using PerCharacter = std::array<std::string, kCharacters> EditorFields::*;
using PerMagicUser = std::array<std::string, kMagicUsers> EditorFields::*;

// One text-field array and the record value it shows. Exactly one of the
// two members is set: every character has the field, or only the magic
// users, indexed by Character::mpIndex.
struct CharacterField {
    std::string_view name;     // control name, e.g. "txtHPL"
    std::uint32_t offset;      // relative to the record base
    Encoding encoding;
    int maxChars;              // what the user may type
    std::string_view caption;  // the field's own name, e.g. "Strength"
    PerCharacter perCharacter;
    PerMagicUser perMagicUser;
};

inline constexpr std::array<CharacterField, 15> kCharacterFields{{
    {"txtLevel", 0, Encoding::Level, 2, "Level", &EditorFields::txtLevel, nullptr},
    {"txtHPL", 1, Encoding::Word, 3, "Current HP", &EditorFields::txtHPL, nullptr},
    {"txtHPR", 3, Encoding::Word, 3, "Maximum HP", &EditorFields::txtHPR, nullptr},
    {"txtMPL", 5, Encoding::Byte, 2, "Current MP", nullptr, &EditorFields::txtMPL},
    {"txtMPR", 6, Encoding::Byte, 2, "Maximum MP", nullptr, &EditorFields::txtMPR},
    {"txtStr", 7, Encoding::Byte, 2, "Strength", &EditorFields::txtStr, nullptr},
    {"txtAgi", 8, Encoding::Byte, 2, "Agility", &EditorFields::txtAgi, nullptr},
    {"txtCon", 9, Encoding::Byte, 2, "Constitution", &EditorFields::txtCon, nullptr},
    {"txtInt", 10, Encoding::Byte, 2, "Intelligence", &EditorFields::txtInt, nullptr},
    {"txtWis", 11, Encoding::Byte, 2, "Wisdom", &EditorFields::txtWis, nullptr},
    {"txtHit", 22, Encoding::Byte, 2, "Hit%", &EditorFields::txtHit, nullptr},
    {"txtAtt", 23, Encoding::Byte, 2, "Attack", &EditorFields::txtAtt, nullptr},
    {"txtEva", 35, Encoding::Byte, 2, "Evade%", &EditorFields::txtEva, nullptr},
    {"txtDef", 36, Encoding::Word, 3, "Defense", &EditorFields::txtDef, nullptr},
    {"txtMag", 39, Encoding::Word, 3, "Magic Def.", &EditorFields::txtMag, nullptr},
}};

// The index into the field's array for a character (0..2), or none where
// that character has no such field (the Hero's MP).
constexpr std::optional<int> ArrayIndex(const CharacterField& field, int character) {
    if (field.perCharacter) return character;
    return kCharacterRecords[static_cast<std::size_t>(character)].mpIndex;
}

// The text of `field` for a character, or null where it has none. Works
// on EditorFields and on const EditorFields alike.
template <class Fields>
constexpr auto TextOf(Fields& fields, const CharacterField& field, int character) -> decltype(&fields.txtLevel[0]) {
    const auto index = ArrayIndex(field, character);
    if (!index) return nullptr;
    const auto i = static_cast<std::size_t>(*index);
    return field.perCharacter ? &(fields.*field.perCharacter)[i] : &(fields.*field.perMagicUser)[i];
}

// One text field of one character at its absolute offset. kTextFieldPlaces
// lists all 43, in the order of the table above, character by character:
// the walk loading makes, worked out once at compile time.
struct TextFieldPlace {
    std::size_t field;      // index into kCharacterFields
    int character;          // 0 Hero, 1 Girl, 2 Sprite
    std::size_t index;      // into the field's array
    std::uint32_t offset;   // work-RAM address
    Encoding encoding;
};

inline constexpr std::size_t kTextFieldCount = [] {
    std::size_t count = 0;
    for (int c = 0; c < kCharacters; ++c)
        for (const CharacterField& field : kCharacterFields) count += ArrayIndex(field, c).has_value() ? 1 : 0;
    return count;
}();

inline constexpr std::array<TextFieldPlace, kTextFieldCount> kTextFieldPlaces = [] {
    std::array<TextFieldPlace, kTextFieldCount> places{};
    std::size_t n = 0;
    for (int c = 0; c < kCharacters; ++c)
        for (std::size_t f = 0; f < kCharacterFields.size(); ++f)
            if (const auto index = ArrayIndex(kCharacterFields[f], c))
                places[n++] = {f, c, static_cast<std::size_t>(*index),
                               kCharacterRecords[static_cast<std::size_t>(c)].base + kCharacterFields[f].offset,
                               kCharacterFields[f].encoding};
    return places;
}();

// The text a place names.
template <class Fields>
constexpr auto& TextAt(Fields& fields, const TextFieldPlace& place) {
    const CharacterField& field = kCharacterFields[place.field];
    return field.perCharacter ? (fields.*field.perCharacter)[place.index] : (fields.*field.perMagicUser)[place.index];
}

// How many bytes a field of each encoding covers.
constexpr std::uint32_t WidthOf(Encoding encoding) { return encoding == Encoding::Word ? 2 : 1; }

// What a field of each encoding takes when saved.
constexpr Accepted AcceptedBy(Encoding encoding) {
    switch (encoding) {
        case Encoding::Byte: return {ValueForm::WholeNumber, 0, 255};
        case Encoding::Level: return {ValueForm::WholeNumber, 0, 256};
        case Encoding::Word: return {ValueForm::Number, 0, 65535};
    }
    return {};
}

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
    std::array<Slot, kSlots> EditorFields::*lists;
};

inline constexpr std::array<EquipmentRun, 3> kEquipmentRuns{{
    {"cboHelmet", "Helmet", 0xCC24, 0, kHelmets, &EditorFields::cboHelmet},
    {"cboArmor", "Armor", 0xCC30, 21, kArmor, &EditorFields::cboArmor},
    {"cboAcc", "Accessories", 0xCC3C, 42, kAccessories, &EditorFields::cboAcc},
}};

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
inline constexpr std::uint32_t kRingOffset = 0xCC48;
inline constexpr std::uint32_t kRingLength = kRingItems + 1;
inline constexpr std::uint8_t kRingEmpty = 0xFF;

// Money: 9,999,999 in three bytes, least significant first, then a zero.
inline constexpr std::uint32_t kMoneyOffset = 0xCC6A;
inline constexpr std::array<std::uint8_t, 4> kMoneyChecked{0x7F, 0x96, 0x98, 0x00};
inline constexpr std::array<std::uint8_t, 4> kMoneyUnchecked{0x00, 0x00, 0x00, 0x00};

// A run of one byte per check box.
struct BoxRun {
    std::string_view name;  // control array name, e.g. "chkWep"
    std::uint32_t offset;
    std::uint8_t checked;
    std::uint8_t unchecked;
    decltype(EditorFields::chkWep) EditorFields::*boxes;  // chkMana is as long
    std::array<std::string_view, kWeapons> captions;
};
static_assert(kWeapons == kManaPowers, "both runs of check boxes have one type");

inline constexpr std::array<BoxRun, 2> kBoxRuns{{
    {"chkMana", 0xCF90, 0x01, 0x00, &EditorFields::chkMana,
     {"Mana Power 1", "Mana Power 2", "Mana Power 3", "Mana Power 4", "Mana Power 5",
      "Mana Power 6", "Mana Power 7", "Mana Power 8"}},
    {"chkWep", 0xCC54, 0x08, 0x00, &EditorFields::chkWep,
     {"Gloves", "Sword", "Axe", "Spear", "Whip", "Bow", "Boomerang", "Javelin"}},
}};

static_assert(kWeapons == 8 && kManaPowers == 8, "BoxRun holds eight boxes");

// ---- Every address lies in the block that loading reads ---------------

constexpr bool InsideBlock(std::uint32_t first, std::uint32_t length) {
    return first >= kBlockFirst && first + length <= kBlockEnd;
}

consteval bool EveryOffsetInsideBlock() {
    for (const auto& character : kCharacterRecords) {
        for (const auto& field : kCharacterFields)
            if (!InsideBlock(character.base + field.offset, WidthOf(field.encoding))) return false;
        if (character.mpIndex && !InsideBlock(character.base + kMagicOffset, kMagicLength)) return false;
    }
    for (const auto& run : kEquipmentRuns)
        if (!InsideBlock(run.offset, kSlots)) return false;
    for (const auto& run : kBoxRuns)
        if (!InsideBlock(run.offset, static_cast<std::uint32_t>(run.captions.size()))) return false;
    return InsideBlock(kRingOffset, kRingLength) && InsideBlock(kMoneyOffset, kMoneyChecked.size());
}
static_assert(EveryOffsetInsideBlock(), "a listed offset lies outside the block that loading reads");

}  // namespace vantrel::fieldmap
