// The names the command line gives the editor fields: "hero.level",
// "girl.max-mp", "armor.2". Each name stands for a codec FieldRef; the
// table rows are looked up at compile time, so a renamed codec field
// fails the build here.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FieldMap.h"
#include "Result.h"

namespace vantrel::cli {

// Characters in the codec's record order.
inline constexpr std::array<std::string_view, kCharacters> kCharacterNames{"hero", "girl", "sprite"};

namespace detail {
consteval std::size_t CharacterFieldRow(std::string_view control) {
    for (std::size_t r = 0; r < fieldmap::kCharacterFields.size(); ++r)
        if (fieldmap::kCharacterFields[r].name == control) return r;
    throw "no such character field";  // not a constant expression: fails the build
}
consteval std::size_t EquipmentRunRow(std::string_view control) {
    for (std::size_t r = 0; r < fieldmap::kEquipmentRuns.size(); ++r)
        if (fieldmap::kEquipmentRuns[r].name == control) return r;
    throw "no such equipment run";
}
consteval std::size_t BoxRunRow(std::string_view control) {
    for (std::size_t r = 0; r < fieldmap::kBoxRuns.size(); ++r)
        if (fieldmap::kBoxRuns[r].name == control) return r;
    throw "no such box run";
}
}  // namespace detail

struct NamedRow {
    std::string_view name;
    std::size_t row;
};

// A character's values, in the order they are shown.
inline constexpr std::array<NamedRow, 15> kValueNames{{
    {"level", detail::CharacterFieldRow("txtLevel")},
    {"hp", detail::CharacterFieldRow("txtHPL")},
    {"max-hp", detail::CharacterFieldRow("txtHPR")},
    {"mp", detail::CharacterFieldRow("txtMPL")},
    {"max-mp", detail::CharacterFieldRow("txtMPR")},
    {"strength", detail::CharacterFieldRow("txtStr")},
    {"agility", detail::CharacterFieldRow("txtAgi")},
    {"constitution", detail::CharacterFieldRow("txtCon")},
    {"intelligence", detail::CharacterFieldRow("txtInt")},
    {"wisdom", detail::CharacterFieldRow("txtWis")},
    {"hit", detail::CharacterFieldRow("txtHit")},
    {"attack", detail::CharacterFieldRow("txtAtt")},
    {"evade", detail::CharacterFieldRow("txtEva")},
    {"defense", detail::CharacterFieldRow("txtDef")},
    {"magic-defense", detail::CharacterFieldRow("txtMag")},
}};
static_assert(kValueNames.size() == fieldmap::kCharacterFields.size(), "every character field has a name");

// The equipment runs, in the order they are shown.
inline constexpr std::array<NamedRow, 3> kRunNames{{
    {"helmet", detail::EquipmentRunRow("cboHelmet")},
    {"armor", detail::EquipmentRunRow("cboArmor")},
    {"accessory", detail::EquipmentRunRow("cboAcc")},
}};
static_assert(kRunNames.size() == fieldmap::kEquipmentRuns.size(), "every equipment run has a name");

// The box runs that --weapon and --mana name.
inline constexpr std::size_t kWeaponRow = detail::BoxRunRow("chkWep");
inline constexpr std::size_t kManaRow = detail::BoxRunRow("chkMana");

// What show and diff call the runs behind the window's check boxes, which
// they list as the file holds them (set writes them by its options).
inline constexpr std::string_view kMoneyName = "money";
inline constexpr std::string_view kRingName = "item-ring";
inline constexpr std::array<NamedRow, 2> kBoxRunNames{{
    {"weapons", detail::BoxRunRow("chkWep")},
    {"mana", detail::BoxRunRow("chkMana")},
}};
static_assert(kBoxRunNames.size() == fieldmap::kBoxRuns.size(), "every run of boxes has a name");
inline constexpr std::string_view kMagicName = "magic";  // magic.girl, magic.sprite

// Every field in the order show and diff list them: the characters' values,
// then the helmet, armor and accessory slots.
const std::vector<FieldRef>& AllFields();

std::string NameOf(const FieldRef& field);
std::optional<FieldRef> FindField(std::string_view name);

}  // namespace vantrel::cli
