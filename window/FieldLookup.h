// The window's tables name the codec's fields by their members of
// EditorFields, and these look them up in the codec's tables while
// compiling. A misspelt member does not compile, a member the codec's
// table does not hold stops the build, and so does a field of the codec's
// tables that the window's tables give no control, in every build type.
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

// Checks of a window's layout tables against the codec's: every field the
// codec reads has a control to show it, and one only, as the window reads
// and fills every field through its control. `boxes(field, character)`
// tells how many text boxes the page of a character gives a text field:
// one for each field the character has, none for the others (the Hero's
// MP). A table that breaks it stops the build.
template <class Count>
consteval bool OneBoxPerTextField(Count boxes) {
    for (int c = 0; c < kCharacters; ++c)
        for (std::size_t f = 0; f < fieldmap::kCharacterFields.size(); ++f)
            if (boxes(f, c) != (fieldmap::ArrayIndex(fieldmap::kCharacterFields[f], c) ? 1 : 0))
                throw "a text field of the codec's table has no box, or two, on a character's page";
    return true;
}

// `controls(row)` tells how many frames a window table gives row `row` of
// a codec table of `rows` rows (the equipment runs, the runs of boxes):
// one each.
template <class Count>
consteval bool OneFramePerRun(std::size_t rows, Count controls) {
    for (std::size_t r = 0; r < rows; ++r)
        if (controls(r) != 1) throw "a run of the codec's table has no frame in the window, or two";
    return true;
}

}  // namespace vantrel::lookup

// A control named after a member of EditorFields ("chkMoney"): the name is
// spelt from the member itself, so the two cannot drift apart.
#define VANTREL_FIELD_NAME(member) (static_cast<void>(&::vantrel::EditorFields::member), #member)
