#include "FieldEncoding.h"

#include <string>
#include <string_view>
#include <utility>

#include "Conversions.h"

namespace vantrel {
namespace fm = fieldmap;
namespace encoding {
namespace {

// Where the bytes of text fields and slot lists go: added to the patches
// one by one, or, in a walk that knows how many it writes at most, into
// room made for them before.
struct Appending {
    Patches& patches;
    void Put(std::uint32_t offset, std::uint8_t value) { patches.push_back({offset, value}); }
};
struct IntoRoom {
    Patch* next;
    void Put(std::uint32_t offset, std::uint8_t value) { *next++ = {offset, value}; }
};

// Adds the byte pair of a word field's text at `offset` (low byte) and
// `offset` + 1 (high byte). False, with nothing added, when the text is
// not a number the conversion can take.
template <class Out>
bool PutWord(std::uint32_t offset, std::string_view field, Out& out) {
    const int pair = detail::BytePairBits(field);
    if (pair < 0) return false;
    out.Put(offset, static_cast<std::uint8_t>(pair & 0xFF));
    out.Put(offset + 1, static_cast<std::uint8_t>(pair >> 8));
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

// A field that cannot be written, out of line: the fields that can be
// written, inline at a compile-time walk, then save no registers for it.
[[gnu::noinline, gnu::cold]] void Refuse(const TextFieldRef& field, const std::string& text, fm::Encoding encoding,
                                         std::vector<FieldProblem>& bad) {
    bad.push_back({field, text, fm::AcceptedBy(encoding)});
}
[[gnu::noinline, gnu::cold]] void Refuse(const SlotRef& list, int position, int count, std::vector<FieldProblem>& bad) {
    bad.push_back({list, std::to_string(position), {ValueForm::ListEntry, 0, count - 1}});
}

// The bytes of one text field at its offset, or a problem.
template <class Out>
[[gnu::always_inline]] inline void EncodeNumber(const std::string& text, std::uint32_t offset, fm::Encoding encoding,
                                                const TextFieldRef& ref, Out& out, std::vector<FieldProblem>& bad) {
    bool ok = true;
    if (encoding == fm::Encoding::Word) {
        ok = PutWord(offset, text, out);
    } else if (const int byte = EncodeByte(encoding, text); byte >= 0) {
        out.Put(offset, static_cast<std::uint8_t>(byte));
    } else {
        ok = false;
    }
    if (!ok) [[unlikely]] Refuse(ref, text, encoding, bad);
}

void EncodeText(const EditorFields& fields, const TextFieldRef& ref, Patches& out, std::vector<FieldProblem>& bad) {
    const auto& field = fm::kCharacterFields[ref.field];
    const std::string* text = fm::TextOf(fields, field, ref.character);
    if (text == nullptr) return;
    const std::uint32_t offset = fm::kCharacterRecords[static_cast<std::size_t>(ref.character)].base + field.offset;
    Appending appending{out};
    EncodeNumber(*text, offset, field.encoding, ref, appending, bad);
}

template <class Out>
[[gnu::always_inline]] inline void EncodeSlotInline(const EditorFields& fields, const SlotRef& ref, Out& out,
                                                    std::vector<FieldProblem>& bad) {
    const auto& run = fm::kEquipmentRuns[ref.run];
    const int count = static_cast<int>(run.items.size());
    const int position = (fields.*run.lists)[static_cast<std::size_t>(ref.slot)].value_or(0);
    if (position < 0 || position >= count) [[unlikely]] {
        Refuse(ref, position, count, bad);
        return;
    }
    out.Put(run.offset + static_cast<std::uint32_t>(ref.slot),
            position == 0 ? fm::kEmptySlot : static_cast<std::uint8_t>(run.firstByte + position));
}

template <class Out>
[[gnu::always_inline]] inline void EncodeTextInline(const EditorFields& fields, const fm::TextFieldPlace& place,
                                                    Out& out, std::vector<FieldProblem>& bad) {
    EncodeNumber(fm::TextAt(fields, place), place.offset, place.encoding, TextFieldRef{place.field, place.character},
                 out, bad);
}

// Every slot list, then every text field, the tables walked at compile
// time: each place's field, offset and encoding are constants.
template <std::size_t... S, std::size_t... P>
void EncodeAll(const EditorFields& fields, IntoRoom& out, std::vector<FieldProblem>& bad, std::index_sequence<S...>,
               std::index_sequence<P...>) {
    (EncodeSlotInline(fields, SlotRef{S / kSlots, static_cast<int>(S % kSlots)}, out, bad), ...);
    (EncodeTextInline(fields, fm::kTextFieldPlaces[P], out, bad), ...);
}

}  // namespace

void EncodeSlot(const EditorFields& fields, const SlotRef& ref, Patches& out, std::vector<FieldProblem>& bad) {
    Appending appending{out};
    EncodeSlotInline(fields, ref, appending, bad);
}

void EncodeListsAndTexts(const EditorFields& fields, Patches& out, std::vector<FieldProblem>& bad) {
    // A byte for each list, and the width of each text field.
    constexpr std::size_t kMostBytes = [] {
        std::size_t bytes = fm::kEquipmentRuns.size() * kSlots;
        for (const fm::TextFieldPlace& place : fm::kTextFieldPlaces) bytes += fm::WidthOf(place.encoding);
        return bytes;
    }();
    const std::size_t first = out.size();
    out.resize(first + kMostBytes);
    IntoRoom room{out.data() + first};
    EncodeAll(fields, room, bad, std::make_index_sequence<fm::kEquipmentRuns.size() * kSlots>(),
              std::make_index_sequence<fm::kTextFieldPlaces.size()>());
    out.resize(static_cast<std::size_t>(room.next - out.data()));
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
        Appending{out}.Put(fm::kRingOffset + k, item ? fm::kRingItemTable[k].id : fm::kRingEmpty);
    }
}

void EncodeMoney(bool checked, Patches& out) {
    const auto& money = checked ? fm::kMoneyChecked : fm::kMoneyUnchecked;
    for (std::uint32_t k = 0; k < money.size(); ++k) Appending{out}.Put(fm::kMoneyOffset + k, money[k]);
}

void EncodeBox(const fm::BoxRun& run, std::size_t box, bool checked, Patches& out) {
    Appending{out}.Put(run.offset + static_cast<std::uint32_t>(box), checked ? run.checked : run.unchecked);
}

void EncodeMagic(int magicUser, Patches& out) {
    for (const auto& character : fm::kCharacterRecords) {
        if (character.mpIndex != magicUser) continue;
        for (std::uint32_t k = 0; k < fm::kMagicLength; ++k)
            Appending{out}.Put(character.base + fm::kMagicOffset + k,
                               fm::kMagicValue[static_cast<std::size_t>(magicUser)]);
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
