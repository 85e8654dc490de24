#include "FieldEncoding.h"

#include <string>
#include <string_view>

#include "Conversions.h"

namespace vantrel {
namespace fm = fieldmap;
namespace encoding {
namespace {

void Put(Patches& patches, std::uint32_t offset, std::uint8_t value) { patches.push_back({offset, value}); }

// Adds the byte pair of a word field's text at `offset` (low byte) and
// `offset` + 1 (high byte). False, with nothing added, when the text is
// not a number the conversion can take.
bool PutWord(std::uint32_t offset, std::string_view field, Patches& patches) {
    const int pair = detail::BytePairBits(field);
    if (pair < 0) return false;
    Put(patches, offset, static_cast<std::uint8_t>(pair & 0xFF));
    Put(patches, offset + 1, static_cast<std::uint8_t>(pair >> 8));
    return true;
}

// Byte and level fields: one byte each, or -1 for a text they cannot take.
int EncodeByte(fm::Encoding encoding, const std::string& text) {
    const auto max = static_cast<int>(fm::AcceptedBy(encoding).max);
    const int value = detail::WholeNumber(text, max);
    if (value < 0) return -1;
    // Level: the number minus one, modulo 256 ("0" and "256" both store 0xFF).
    return encoding == fm::Encoding::Level ? (value + 255) % 256 : value;
}

// The bytes of one text field at its offset, or a problem.
void EncodeNumber(const std::string& text, std::uint32_t offset, fm::Encoding encoding, const TextFieldRef& ref,
                  Patches& out, std::vector<FieldProblem>& bad) {
    bool ok = true;
    if (encoding == fm::Encoding::Word) {
        ok = PutWord(offset, text, out);
    } else if (const int byte = EncodeByte(encoding, text); byte >= 0) {
        Put(out, offset, static_cast<std::uint8_t>(byte));
    } else {
        ok = false;
    }
    if (!ok) bad.push_back({ref, text, fm::AcceptedBy(encoding)});
}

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
    if (position < 0 || position >= count) [[unlikely]] {
        bad.push_back({ref, std::to_string(position), {ValueForm::ListEntry, 0, count - 1}});
        return;
    }
    Put(out, run.offset + static_cast<std::uint32_t>(ref.slot),
        position == 0 ? fm::kEmptySlot : static_cast<std::uint8_t>(run.firstByte + position));
}

void EncodeText(const EditorFields& fields, const fm::TextFieldPlace& place, Patches& out,
                std::vector<FieldProblem>& bad) {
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
        const bool item = checked && k < fm::kRingItemTable.size();
        Put(out, fm::kRingOffset + k, item ? fm::kRingItemTable[k].id : fm::kRingEmpty);
    }
}

void EncodeMoney(bool checked, Patches& out) {
    const auto& money = checked ? fm::kMoneyChecked : fm::kMoneyUnchecked;
    for (std::uint32_t k = 0; k < money.size(); ++k) Put(out, fm::kMoneyOffset + k, money[k]);
}

void EncodeBox(const fm::BoxRun& run, std::size_t box, bool checked, Patches& out) {
    Put(out, run.offset + static_cast<std::uint32_t>(box), checked ? run.checked : run.unchecked);
}

void EncodeMagic(int magicUser, Patches& out) {
    for (const auto& character : fm::kCharacterRecords) {
        if (character.mpIndex != magicUser) continue;
        for (std::uint32_t k = 0; k < fm::kMagicLength; ++k)
            Put(out, character.base + fm::kMagicOffset + k, fm::kMagicValue[static_cast<std::size_t>(magicUser)]);
    }
}

}  // namespace encoding

const FieldSelection& FieldSelection::Everything() {
    static const FieldSelection all = [] {
        FieldSelection s;
        for (std::size_t r = 0; r < fm::kEquipmentRuns.size(); ++r)
            for (int k = 0; k < kSlots; ++k) s.fields.push_back(SlotRef{r, k});
        for (const fm::TextFieldPlace& place : fm::kTextFieldPlaces)
            s.fields.push_back(TextFieldRef{place.field, place.character});
        s.itemRing = s.money = true;
        for (auto& run : s.boxes) run.fill(true);
        s.magic.fill(true);
        return s;
    }();
    return all;
}

}  // namespace vantrel
