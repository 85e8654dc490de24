// How each part of the editor fields becomes file bytes, one function per
// part: a save calls them for every part, a partial write for the parts it
// was given. Both check a text the same way, so a value one takes the
// other takes too.
#pragma once

#include <array>
#include <cstddef>
#include <tuple>
#include <vector>

#include "EditorFields.h"
#include "FieldMap.h"
#include "Patches.h"
#include "Result.h"

namespace vantrel {

namespace encoding {

// A text field or a slot list: its bytes, or a problem when its value
// cannot be written (nothing is added then). A slot without a selection
// writes as position 0; a field the character does not have adds nothing.
void EncodeField(const EditorFields& fields, const FieldRef& field, Patches& out, std::vector<FieldProblem>& bad);

// The same for a text field by its place, as a whole save walks them.
void EncodeText(const EditorFields& fields, const fieldmap::TextFieldPlace& place, Patches& out,
                std::vector<FieldProblem>& bad);

// The twelve item-ring bytes, the four money bytes, one box of a box run.
void EncodeItemRing(bool checked, Patches& out);
void EncodeMoney(bool checked, Patches& out);
void EncodeBox(const fieldmap::BoxRun& run, std::size_t box, bool checked, Patches& out);

// The seven magic bytes of magic user `magicUser` (0 Girl, 1 Sprite).
void EncodeMagic(int magicUser, Patches& out);

// The patches, or the problems when there are any (an Error of kind
// BadFields, without a path).
Result<Patches> Finished(Patches patches, std::vector<FieldProblem> bad);

}  // namespace encoding

// The parts of the editor fields a partial write covers; the values come
// from the fields themselves.
struct FieldSelection {
    std::vector<FieldRef> fields;  // text fields and slot lists
    bool itemRing = false;         // chkItemRing's twelve bytes
    bool money = false;            // chkMoney's four bytes
    // [run][box], the runs as in kBoxRuns
    std::array<std::array<bool, std::tuple_size_v<decltype(fieldmap::BoxRun::captions)>>, fieldmap::kBoxRuns.size()> boxes{};
    std::array<bool, kMagicUsers> magic{};  // chkMagic(m)'s seven bytes, written only when it is checked
};

// The bytes a save of `fields` writes for the selected parts and nothing
// else, or the selected fields whose text cannot be written (an Error of
// kind BadFields, without a path). Fields not selected are not checked.
Result<Patches> EncodeSelected(const EditorFields& fields, const FieldSelection& selection);

}  // namespace vantrel
