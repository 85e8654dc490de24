#include "StateCodec.h"

#include <charconv>
#include <iterator>
#include <string>
#include <utility>

#include "Conversions.h"
#include "FieldEncoding.h"
#include "FieldMap.h"

namespace vantrel {
namespace fm = fieldmap;
namespace {

// The number a field shows for the bytes at `offset`.
constexpr std::int64_t DecodeField(fm::Encoding encoding, const ReadBytes& block,
                                   std::uint32_t offset) {
    auto at = [&](std::uint32_t o) { return block[o - fm::kBlockFirst]; };
    switch (encoding) {
        case fm::Encoding::Byte: return at(offset);
        case fm::Encoding::Level: return at(offset) + 1;
        case fm::Encoding::Word: {
            const auto bits = static_cast<std::uint16_t>(at(offset) | (at(offset + 1) << 8));
            return WordToText(static_cast<std::int16_t>(bits));
        }
    }
    return 0;
}

// A text given a new length, out of line: ShowNumber then keeps no
// registers of its caller's for a path it seldom takes.
[[gnu::noinline]] void Resize(std::string& text, std::size_t length) { text.resize(length); }

// Its decimal digits, into the text the field already has: the count of
// digits from comparisons, then two digits at a time from a table, from
// the last one back; a word's five digits fit the string's own buffer.
void ShowNumber(std::int64_t value, std::string& text) {
    static constexpr char kPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    auto rest = static_cast<std::uint32_t>(value);  // 0..65535
    const std::size_t digits = rest < 10 ? 1 : rest < 100 ? 2 : rest < 1000 ? 3 : rest < 10000 ? 4 : 5;
    if (text.size() != digits) Resize(text, digits);
    char* digit = text.data() + digits;
    for (; rest >= 100; rest /= 100) {
        const char* pair = kPairs + rest % 100 * 2;
        *--digit = pair[1];
        *--digit = pair[0];
    }
    if (rest >= 10) {
        *--digit = kPairs[rest * 2 + 1];
        *--digit = kPairs[rest * 2];
    } else {
        *--digit = static_cast<char>('0' + rest);
    }
}

Slot DecodeSlot(const fm::EquipmentRun& run, std::uint8_t value) {
    const int position = value - run.firstByte;
    if (position >= 0 && position < static_cast<int>(run.items.size())) return position;
    return std::nullopt;
}

// Every text field and slot list from the block, the tables walked at
// compile time: each place's field, offset and encoding are constants.
template <std::size_t... P, std::size_t... R>
void ShowAll(const ReadBytes& block, EditorFields& fields, std::index_sequence<P...>,
             std::index_sequence<R...>) {
    (ShowNumber(DecodeField(fm::kTextFieldPlaces[P].encoding, block, fm::kTextFieldPlaces[P].offset),
                fm::TextAt(fields, fm::kTextFieldPlaces[P])),
     ...);
    auto slots = [&](const fm::EquipmentRun& run) {
        for (int k = 0; k < kSlots; ++k)
            (fields.*run.lists)[static_cast<std::size_t>(k)] =
                DecodeSlot(run, block[run.offset + static_cast<std::uint32_t>(k) - fm::kBlockFirst]);
    };
    (slots(fm::kEquipmentRuns[R]), ...);
}

}  // namespace

Result<Patches> EncodeState(const EditorFields& fields, const FieldSelection& selection) {
    Patches out;
    out.reserve(fm::kBlockLength / 32);  // more than a save writes, fewer than the block holds
    std::vector<FieldProblem> bad;
    if (&selection == &FieldSelection::Everything()) {
        // The window's save: the lists and then the text fields, in the
        // order Everything() lists them, straight from the tables.
        encoding::EncodeListsAndTexts(fields, out, bad);
    } else {
        for (const FieldRef& field : selection.fields) encoding::EncodeField(fields, field, out, bad);
    }
    if (selection.itemRing) encoding::EncodeItemRing(fields.chkItemRing, out);
    if (selection.money) encoding::EncodeMoney(fields.chkMoney, out);
    for (std::size_t r = 0; r < fm::kBoxRuns.size(); ++r)
        for (std::size_t k = 0; k < selection.boxes[r].size(); ++k)
            if (selection.boxes[r][k]) encoding::EncodeBox(fm::kBoxRuns[r], k, (fields.*fm::kBoxRuns[r].boxes)[k], out);
    // Magic only when its box is checked; unchecked leaves the bytes alone.
    for (int m = 0; m < kMagicUsers; ++m)
        if (selection.magic[static_cast<std::size_t>(m)] && fields.chkMagic[static_cast<std::size_t>(m)])
            encoding::EncodeMagic(m, out);
    return encoding::Finished(std::move(out), std::move(bad));
}

Result<FileIdentity> IdentifyState(const std::filesystem::path& path, std::string_view slot) {
    if (path.empty()) return Skipped{};
    return statefile::ReadState(path, slot);
}

Result<FileIdentity> LoadState(const std::filesystem::path& path, EditorFields& fields, std::string_view slot) {
    if (path.empty()) return Skipped{};
    auto read = statefile::ReadState(path, slot);
    if (!read.ok()) return read;

    // The block has been read whole, so nothing can fail from here on: the
    // fields are filled in place, and the check boxes keep their states.
    ShowAll(read.value().span, fields, std::make_index_sequence<fm::kTextFieldPlaces.size()>(),
            std::make_index_sequence<fm::kEquipmentRuns.size()>());
    return read;
}

Result<Saved> SaveState(const std::filesystem::path& path, const EditorFields& fields, const FieldSelection& what,
                        const FileIdentity* loaded, std::string_view slot) {
    if (path.empty()) return Skipped{};
    auto patches = EncodeState(fields, what);
    if (patches.failed()) {
        Error error = patches.error();
        error.path = path;
        return error;
    }
    auto written = statefile::WriteState(path, std::move(patches.value()), loaded, slot);
    if (written.failed()) return written.error();

    // A list with no selection was written as position 0; it shows that now.
    Result<Saved> saved(std::in_place, std::move(written.value()));
    auto written0 = [&](std::size_t run, int slot) {
        if (!(fields.*fm::kEquipmentRuns[run].lists)[static_cast<std::size_t>(slot)])
            saved.value().listsAtFirst.push_back(SlotRef{run, slot});
    };
    if (&what == &FieldSelection::Everything()) {
        for (std::size_t r = 0; r < fm::kEquipmentRuns.size(); ++r)
            for (int k = 0; k < kSlots; ++k) written0(r, k);
    } else {
        for (const FieldRef& field : what.fields)
            if (const auto* slot = std::get_if<SlotRef>(&field)) written0(slot->run, slot->slot);
    }
    return saved;
}

}  // namespace vantrel
