// The window's tables name the codec's fields by their members of
// EditorFields, and these look them up in the codec's tables while
// compiling. A misspelt member does not compile, and a member the codec's
// table does not hold stops the build, in every build type.
#pragma once

#include <cstddef>

#include "EditorFields.h"
#include "FieldMap.h"

namespace vantrel::lookup {

// The position of a text field in fieldmap::kCharacterFields: one every
// character has, or one only the magic users have.
consteval std::size_t TextField(fieldmap::PerCharacter member) {
    for (std::size_t f = 0; f < fieldmap::kCharacterFields.size(); ++f)
        if (member != nullptr && fieldmap::kCharacterFields[f].perCharacter == member) return f;
    throw "not a text field of the codec's table";
}
consteval std::size_t TextField(fieldmap::PerMagicUser member) {
    for (std::size_t f = 0; f < fieldmap::kCharacterFields.size(); ++f)
        if (member != nullptr && fieldmap::kCharacterFields[f].perMagicUser == member) return f;
    throw "not a text field of the codec's table";
}

// The position of an equipment run in fieldmap::kEquipmentRuns.
consteval std::size_t EquipmentRun(std::array<Slot, kSlots> EditorFields::*lists) {
    for (std::size_t r = 0; r < fieldmap::kEquipmentRuns.size(); ++r)
        if (lists != nullptr && fieldmap::kEquipmentRuns[r].lists == lists) return r;
    throw "not an equipment run of the codec's table";
}

// The position of a run of check boxes in fieldmap::kBoxRuns.
consteval std::size_t BoxRun(decltype(fieldmap::BoxRun::boxes) boxes) {
    for (std::size_t r = 0; r < fieldmap::kBoxRuns.size(); ++r)
        if (boxes != nullptr && fieldmap::kBoxRuns[r].boxes == boxes) return r;
    throw "not a run of check boxes of the codec's table";
}

}  // namespace vantrel::lookup

// A control named after a member of EditorFields ("chkMoney"): the name is
// spelt from the member itself, so the two cannot drift apart.
#define VANTREL_FIELD_NAME(member) (static_cast<void>(&::vantrel::EditorFields::member), #member)
