// How each part of the editor fields becomes bytes at work-RAM addresses,
// one function per part, and the selection of parts a save writes: all of
// them from the window, the ones it was given from the command line.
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
// The same for one slot list, without a FieldRef to look at first.
void EncodeSlot(const EditorFields& fields, const SlotRef& ref, Patches& out, std::vector<FieldProblem>& bad);
// Every slot list and then every text field, as a whole save writes them.
void EncodeListsAndTexts(const EditorFields& fields, Patches& out, std::vector<FieldProblem>& bad);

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

// The parts of the editor fields a save writes; the values come from the
// fields themselves.
struct FieldSelection {
    std::vector<FieldRef> fields;  // text fields and slot lists
    bool itemRing = false;         // chkItemRing's twelve bytes
    bool money = false;            // chkMoney's four bytes
    // [run][box], the runs as in kBoxRuns
    std::array<std::array<bool, std::tuple_size_v<decltype(fieldmap::BoxRun::captions)>>, fieldmap::kBoxRuns.size()> boxes{};
    std::array<bool, kMagicUsers> magic{};  // chkMagic(m)'s seven bytes, written only when it is checked
    // Every field of the table, in its order: what the window's save
    // writes. The lists above then say the same.
    bool everything = false;

    // Every field of the table, as the window's save writes them.
    static const FieldSelection& Everything();
};

}  // namespace vantrel
