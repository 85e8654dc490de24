/*
 * Turns editor field values into patches, each a work-RAM address and the byte to put there, by
 * walking the field map's tables. The encoders append to lists the caller owns: good values go to
 * the patches, and a text or slot that cannot be written goes to the problems, so one bad field
 * does not hide the next. Finished then settles the outcome, and a single problem discards all
 * patches. The selection at the end names parts to write and holds no values.
 */
#include "FieldEncoding.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "Conversions.h"

namespace vantrel {
namespace fm = fieldmap;
namespace encoding {
namespace {

// Byte and level fields: one byte each, or none for a text they cannot take.
std::optional<std::uint8_t> EncodeByte(fm::Encoding encoding, const std::string& text) {
    // The limit comes from the entry that a problem also reports, so check and message agree.
    // Level "5" stores (5 + 255) % 256 = 4.
    const auto value = ReadWholeNumber(text, static_cast<int>(fm::AcceptedBy(encoding).max));
    if (!value) return std::nullopt;
    // Level: the number minus one, modulo 256 ("0" and "256" both store 0xFF).
    return static_cast<std::uint8_t>(encoding == fm::Encoding::Level ? (*value + 255) % 256 : *value);
}

// The bytes of one text field at its offset: a word's low byte first, then
// its high one; or the problem, with nothing added.
void EncodeNumber(const std::string& text, std::uint32_t offset, fm::Encoding encoding, const TextFieldRef& ref,
                  Patches& out, std::vector<FieldProblem>& bad) {
    // A word that does not convert falls through to the problem below; it is not tried as a byte.
    if (encoding == fm::Encoding::Word) {
        if (const auto pair = DecimalToBytePair(text)) {
            out.push_back({offset, pair->low});
            out.push_back({offset + 1, pair->high});
            return;
        }
    } else if (const auto byte = EncodeByte(encoding, text)) {
        out.push_back({offset, *byte});
        return;
    }
    bad.push_back({ref, text, fm::AcceptedBy(encoding)});
}

// The Hero's MP has no text, so it adds neither bytes nor a problem. The Girl's txtHPL goes to
// 0xE381 + 1 = 0xE382.
void EncodeText(const EditorFields& fields, const TextFieldRef& ref, Patches& out, std::vector<FieldProblem>& bad) {
    const auto& field = fm::kCharacterFields[ref.field];
    const std::string* text = fm::TextOf(fields, field, ref.character);
    if (text == nullptr) return;
    const std::uint32_t offset = fm::kCharacterRecords[static_cast<std::size_t>(ref.character)].base + field.offset;
    EncodeNumber(*text, offset, field.encoding, ref, out, bad);
}

}  // namespace

void EncodeSlot(const EditorFields& fields, const SlotRef& ref, Patches& out, std::vector<FieldProblem>& bad) {
    const auto& run = fm::kEquipmentRuns[ref.run];
    const int count = static_cast<int>(run.items.size());
    const int position = (fields.*run.lists)[static_cast<std::size_t>(ref.slot)].value_or(0);
    // Checked before the cast to a byte below, which would wrap silently. The 21 helmets accept 0
    // to 20.
    if (position < 0 || position >= count) {
        bad.push_back({ref, std::to_string(position), {ValueForm::ListEntry, 0, count - 1}});
        return;
    }
    // Position 0 writes 0xFF, not firstByte. Armor position 3 writes 21 + 3 = 24.
    out.push_back({run.offset + static_cast<std::uint32_t>(ref.slot),
                   position == 0 ? fm::kEmptySlot : static_cast<std::uint8_t>(run.firstByte + position)});
}

void EncodeListsAndTexts(const EditorFields& fields, Patches& out, std::vector<FieldProblem>& bad) {
    for (std::size_t r = 0; r < fm::kEquipmentRuns.size(); ++r)
        for (int k = 0; k < kSlots; ++k) EncodeSlot(fields, SlotRef{r, k}, out, bad);
    // The places leave out fields a character lacks, so no null check is needed here.
    for (const fm::TextFieldPlace& place : fm::kTextFieldPlaces)
        EncodeNumber(fm::TextAt(fields, place), place.offset, place.encoding, TextFieldRef{place.field, place.character},
                     out, bad);
}

Result<Patches> Finished(Patches patches, std::vector<FieldProblem> bad) {
    if (bad.empty()) return patches;
    Error error(ErrorKind::BadFields);
    error.fields = std::move(bad);
    return error;
}

void EncodeField(const EditorFields& fields, const FieldRef& field, Patches& out, std::vector<FieldProblem>& bad) {
    if (const auto* text = std::get_if<TextFieldRef>(&field)) {
        EncodeText(fields, *text, out, bad);
    } else {
        EncodeSlot(fields, std::get<SlotRef>(field), out, bad);
    }
}

void EncodeItemRing(bool checked, Patches& out) {
    for (std::uint32_t k = 0; k < fm::kRingLength; ++k) {
        // The table has eleven items, so the twelfth byte is 0xFF even when the box is checked.
        const bool item = checked && k < fm::kRingItemTable.size();
        out.push_back({fm::kRingOffset + k, item ? fm::kRingItemTable[k].id : fm::kRingEmpty});
    }
}

void EncodeMoney(bool checked, Patches& out) {
    // A clear box still writes: four zero bytes replace the amount.
    const auto& money = checked ? fm::kMoneyChecked : fm::kMoneyUnchecked;
    for (std::uint32_t k = 0; k < money.size(); ++k) out.push_back({fm::kMoneyOffset + k, money[k]});
}

// `box` is not checked against the run; it must be below its eight boxes.
void EncodeBox(const fm::BoxRun& run, std::size_t box, bool checked, Patches& out) {
    out.push_back({run.offset + static_cast<std::uint32_t>(box), checked ? run.checked : run.unchecked});
}

void EncodeMagic(int magicUser, Patches& out) {
    for (const auto& character : fm::kCharacterRecords) {
        // The Hero's empty mpIndex equals no number, so he is skipped. A number without a matching
        // record adds nothing and never indexes kMagicValue.
        if (character.mpIndex != magicUser) continue;
        for (std::uint32_t k = 0; k < fm::kMagicLength; ++k)
            out.push_back({character.base + fm::kMagicOffset + k, fm::kMagicValue[static_cast<std::size_t>(magicUser)]});
    }
}

}  // namespace encoding

const FieldSelection& FieldSelection::Everything() {
    // Built once, on the first call, and shared afterwards. The order matches EncodeListsAndTexts.
    static const FieldSelection all = [] {
        FieldSelection s;
        for (std::size_t r = 0; r < fm::kEquipmentRuns.size(); ++r)
            for (int k = 0; k < kSlots; ++k) s.fields.push_back(SlotRef{r, k});
        for (const fm::TextFieldPlace& place : fm::kTextFieldPlaces)
            s.fields.push_back(TextFieldRef{place.field, place.character});
        s.itemRing = s.money = true;
        for (auto& run : s.boxes) run.fill(true);
        s.magic.fill(true);
        s.everything = true;
        return s;
    }();
    return all;
}

}  // namespace vantrel
