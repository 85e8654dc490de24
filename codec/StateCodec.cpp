#include "StateCodec.h"

#include <charconv>
#include <iterator>
#include <span>
#include <string>
#include <utility>

#include "Conversions.h"
#include "FieldEncoding.h"
#include "FieldMap.h"

namespace vantrel {
namespace fm = fieldmap;
namespace {

// The number a field shows for the bytes at `offset` of the block.
std::int64_t DecodeField(fm::Encoding encoding, std::span<const std::uint8_t> block, std::uint32_t offset) {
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

// A field's number is 0..65535.
void ShowNumber(std::int64_t value, std::string& text) {
    char digits[8];
    const auto end = std::to_chars(std::begin(digits), std::end(digits), static_cast<std::uint32_t>(value)).ptr;
    text.assign(digits, end);
}

Slot DecodeSlot(const fm::EquipmentRun& run, std::uint8_t value) {
    const int position = value - run.firstByte;
    if (position >= 0 && position < static_cast<int>(run.items.size())) return position;
    return std::nullopt;
}

// Every text field and slot list from the block, walking the tables a
// save walks.
void ShowAll(std::span<const std::uint8_t> block, EditorFields& fields) {
    for (const fm::TextFieldPlace& place : fm::kTextFieldPlaces)
        ShowNumber(DecodeField(place.encoding, block, place.offset), fm::TextAt(fields, place));
    for (const fm::EquipmentRun& run : fm::kEquipmentRuns)
        for (int k = 0; k < kSlots; ++k)
            (fields.*run.lists)[static_cast<std::size_t>(k)] =
                DecodeSlot(run, block[run.offset + static_cast<std::uint32_t>(k) - fm::kBlockFirst]);
}

}  // namespace

Result<Patches> EncodeState(const EditorFields& fields, const FieldSelection& selection) {
    Patches out;
    out.reserve(fm::kBlockLength / 32);  // more than a save writes, fewer than the block holds
    std::vector<FieldProblem> bad;
    if (selection.everything) {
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

// The money's bytes before the zero that closes its run.
constexpr std::uint32_t kMoneyBytes = 3;
static_assert(fm::kMoneyChecked.size() == kMoneyBytes + 1 && fm::kMoneyChecked[kMoneyBytes] == 0);

std::optional<BoxesShown> Covered(const FileIdentity& identity) {
    if (identity.span.size() != fm::kBlockLength) return std::nullopt;
    auto at = [&](std::uint32_t offset) { return identity.span[offset - fm::kBlockFirst]; };
    BoxesShown shown;
    for (std::uint32_t k = 0; k < kMoneyBytes; ++k) shown.money |= static_cast<std::uint32_t>(at(fm::kMoneyOffset + k)) << (8 * k);
    for (std::uint32_t k = 0; k < fm::kRingLength; ++k) {
        BoxesShown::RingByte& place = shown.ring[k];
        place.byte = at(fm::kRingOffset + k);
        for (std::size_t i = 0; i < fm::kRingItemTable.size(); ++i)
            if (place.byte != fm::kRingEmpty && fm::kRingItemTable[i].id == place.byte) place.item = i;
    }
    for (std::size_t r = 0; r < fm::kBoxRuns.size(); ++r) {
        const fm::BoxRun& run = fm::kBoxRuns[r];
        for (std::size_t k = 0; k < shown.boxes[r].size(); ++k) {
            BoxesShown::Box& box = shown.boxes[r][k];
            box.byte = at(run.offset + static_cast<std::uint32_t>(k));
            box.holds = box.byte == run.checked     ? BoxesShown::Holds::Ticked
                        : box.byte == run.unchecked ? BoxesShown::Holds::Unticked
                                                    : BoxesShown::Holds::Other;
        }
    }
    for (const fm::Character& character : fm::kCharacterRecords) {
        if (!character.mpIndex) continue;
        const auto m = static_cast<std::size_t>(*character.mpIndex);
        bool all = true;
        for (std::uint32_t k = 0; k < fm::kMagicLength; ++k) {
            shown.magic[m][k] = at(character.base + fm::kMagicOffset + k);
            all = all && shown.magic[m][k] == fm::kMagicValue[m];
        }
        shown.allMagic[m] = all;
    }
    return shown;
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
    ShowAll(read.value().span, fields);
    return read;
}

Result<Saved> SaveState(const std::filesystem::path& path, const EditorFields& fields, const FieldSelection& what,
                        const FileIdentity* loaded, std::string_view slot, const BackupFolder* backups) {
    if (path.empty()) return Skipped{};
    auto patches = EncodeState(fields, what);
    if (patches.failed()) {
        Error error = patches.error();
        error.path = path;
        return error;
    }
    auto written = statefile::WriteState(path, std::move(patches.value()), loaded, slot, backups);
    if (written.failed()) return written.error();

    // A list with no selection was written as position 0; it shows that now.
    Result<Saved> saved(std::in_place, std::move(written.value()));
    auto written0 = [&](std::size_t run, int slot) {
        if (!(fields.*fm::kEquipmentRuns[run].lists)[static_cast<std::size_t>(slot)])
            saved.value().listsAtFirst.push_back(SlotRef{run, slot});
    };
    if (what.everything) {
        for (std::size_t r = 0; r < fm::kEquipmentRuns.size(); ++r)
            for (int k = 0; k < kSlots; ++k) written0(r, k);
    } else {
        for (const FieldRef& field : what.fields)
            if (const auto* slot = std::get_if<SlotRef>(&field)) written0(slot->run, slot->slot);
    }
    return saved;
}

}  // namespace vantrel
