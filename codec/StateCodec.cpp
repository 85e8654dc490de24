#include "StateCodec.h"

#include <string>

#include "Conversions.h"
#include "FieldMap.h"

namespace vantrel {
namespace fm = fieldmap;
namespace {

void Put(Patches& patches, std::uint32_t offset, std::uint8_t value) { patches.push_back({offset, value}); }

// Adds the byte pair of a word field's text at `offset` (low byte) and
// `offset` + 1 (high byte). False, with nothing added, when the text is
// not a number the conversion can take.
bool PutWord(std::uint32_t offset, std::string_view field, Patches& patches) {
    const auto pair = DecimalToBytePair(field);
    if (!pair) return false;
    Put(patches, offset, pair->low);
    Put(patches, offset + 1, pair->high);
    return true;
}

// Byte and level fields: one byte each, or none for a text they cannot take.
std::optional<std::uint8_t> EncodeByte(fm::Encoding encoding, const std::string& text) {
    const auto max = static_cast<int>(fm::AcceptedBy(encoding).max);
    const auto value = ReadWholeNumber(text, max);
    if (!value) return std::nullopt;
    // Level: the number minus one, modulo 256 ("0" and "256" both store 0xFF).
    return static_cast<std::uint8_t>(encoding == fm::Encoding::Level ? (*value + 255) % 256 : *value);
}

std::string DecodeField(fm::Encoding encoding, const std::vector<std::uint8_t>& block, std::uint32_t offset) {
    auto at = [&](std::uint32_t o) { return block[o - fm::kFirstOffset]; };
    switch (encoding) {
        case fm::Encoding::Byte: return std::to_string(at(offset));
        case fm::Encoding::Level: return std::to_string(at(offset) + 1);
        case fm::Encoding::Word: {
            const auto bits = static_cast<std::uint16_t>(at(offset) | (at(offset + 1) << 8));
            return std::to_string(WordToText(static_cast<std::int16_t>(bits)));
        }
    }
    return {};
}

Slot DecodeSlot(const fm::EquipmentRun& run, std::uint8_t value) {
    const int position = value - run.firstByte;
    if (position >= 0 && position < static_cast<int>(run.items.size())) return position;
    return std::nullopt;
}

Result<FileIdentity> ReadBlock(const std::filesystem::path& path) {
    return statefile::Read(path, fm::kFirstOffset, fm::kBlockLength, fm::kMinimumFileSize);
}

}  // namespace

Result<Patches> EncodeState(const EditorFields& fields) {
    Patches out;
    std::vector<FieldProblem> bad;

    for (std::size_t r = 0; r < fm::kEquipmentRuns.size(); ++r) {
        const auto& run = fm::kEquipmentRuns[r];
        const int count = static_cast<int>(run.items.size());
        for (int k = 0; k < kSlots; ++k) {
            const int position = (fields.*run.lists)[static_cast<std::size_t>(k)].value_or(0);
            if (position < 0 || position >= count) {
                bad.push_back({SlotRef{r, k}, std::to_string(position), {ValueForm::ListEntry, 0, count - 1}});
                continue;
            }
            Put(out, run.offset + static_cast<std::uint32_t>(k),
                position == 0 ? fm::kEmptySlot : static_cast<std::uint8_t>(run.firstByte + position));
        }
    }

    for (std::uint32_t k = 0; k < fm::kRingLength; ++k) {
        const bool item = fields.chkItemRing && k < fm::kRingItemTable.size();
        Put(out, fm::kRingOffset + k, item ? fm::kRingItemTable[k].id : fm::kRingEmpty);
    }

    const auto& money = fields.chkMoney ? fm::kMoneyChecked : fm::kMoneyUnchecked;
    for (std::uint32_t k = 0; k < money.size(); ++k) Put(out, fm::kMoneyOffset + k, money[k]);

    for (int c = 0; c < kCharacters; ++c) {
        const auto& character = fm::kCharacterRecords[static_cast<std::size_t>(c)];
        for (std::size_t f = 0; f < fm::kCharacterFields.size(); ++f) {
            const auto& field = fm::kCharacterFields[f];
            const std::string* text = fm::TextOf(fields, field, c);
            if (text == nullptr) continue;
            const std::uint32_t offset = character.base + field.offset;
            bool ok = true;
            if (field.encoding == fm::Encoding::Word) {
                ok = PutWord(offset, *text, out);
            } else if (const auto byte = EncodeByte(field.encoding, *text)) {
                Put(out, offset, *byte);
            } else {
                ok = false;
            }
            if (!ok) bad.push_back({TextFieldRef{f, c}, *text, fm::AcceptedBy(field.encoding)});
        }
        if (character.mpIndex && fields.chkMagic[static_cast<std::size_t>(*character.mpIndex)]) {
            for (std::uint32_t k = 0; k < fm::kMagicLength; ++k)
                Put(out, character.base + fm::kMagicOffset + k, fm::kMagicValue[static_cast<std::size_t>(*character.mpIndex)]);
        }
    }

    for (const auto& run : fm::kBoxRuns) {
        const auto& boxes = fields.*run.boxes;
        for (std::uint32_t k = 0; k < boxes.size(); ++k) Put(out, run.offset + k, boxes[k] ? run.checked : run.unchecked);
    }

    if (!bad.empty()) {
        Error error(ErrorKind::BadFields);
        error.fields = std::move(bad);
        return error;
    }
    return out;
}

Result<FileIdentity> IdentifyState(const std::filesystem::path& path) {
    if (path.empty()) return Skipped{};
    return ReadBlock(path);
}

Result<FileIdentity> LoadState(const std::filesystem::path& path, EditorFields& fields) {
    if (path.empty()) return Skipped{};
    auto read = ReadBlock(path);
    if (!read.ok()) return read;

    // The block has been read whole, so nothing can fail from here on: the
    // fields are filled in place, and the check boxes keep their states.
    const std::vector<std::uint8_t>& block = read.value().span;
    for (int c = 0; c < kCharacters; ++c) {
        const auto& character = fm::kCharacterRecords[static_cast<std::size_t>(c)];
        for (const auto& field : fm::kCharacterFields)
            if (std::string* text = fm::TextOf(fields, field, c))
                *text = DecodeField(field.encoding, block, character.base + field.offset);
    }
    for (const auto& run : fm::kEquipmentRuns)
        for (int k = 0; k < kSlots; ++k)
            (fields.*run.lists)[static_cast<std::size_t>(k)] =
                DecodeSlot(run, block[run.offset + static_cast<std::uint32_t>(k) - fm::kFirstOffset]);
    return read;
}

Result<Saved> SaveState(const std::filesystem::path& path, const EditorFields& fields, const FileIdentity& loaded) {
    if (path.empty()) return Skipped{};
    auto patches = EncodeState(fields);
    if (patches.failed()) {
        Error error = patches.error();
        error.path = path;
        return error;
    }
    auto written = statefile::Write(path, patches.value(), loaded, fm::kMinimumFileSize);
    if (written.failed()) return written.error();

    // A list with no selection was written as position 0; it shows that now.
    Saved saved{fields, std::move(written.value())};
    for (const auto& run : fm::kEquipmentRuns)
        for (Slot& list : saved.fields.*run.lists)
            if (!list) list = 0;
    return saved;
}

}  // namespace vantrel
