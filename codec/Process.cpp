/*
 * Turns the editor fields into the bytes of a save-state file and back. Loading reads one block of
 * the file and decodes it through the field map's tables; saving turns the fields into single-byte
 * patches at absolute file offsets. EncodeState builds the whole patch list before the file is
 * touched, and SaveState sorts and writes it only if no field was refused. Both directions walk
 * the same equipment and character tables, so a changed entry moves what is read and what is
 * written together.
 */
#include "Process.h"

#include <algorithm>

#include "Conversions.h"
#include "FieldMap.h"
#include "StateFile.h"

namespace vantrel {
namespace fm = fieldmap;
namespace {

void Put(Patches& patches, std::uint32_t offset, std::uint8_t value) { patches.push_back({offset, value}); }

// Which values a field of each encoding takes, for the refusal message.
std::string_view Expected(fm::Encoding encoding) {
    switch (encoding) {
        case fm::Encoding::Byte: return "a whole number from 0 to 255";
        case fm::Encoding::Level: return "a whole number from 0 to 256";
        case fm::Encoding::Word: return "a number from 0 to 65535";
    }
    return {};
}

// Byte and level fields: one byte each, or none for a text they cannot take.
std::optional<std::uint8_t> EncodeByte(fm::Encoding encoding, const std::string& text) {
    if (encoding == fm::Encoding::Byte) {
        const auto value = ReadWholeNumber(text, 255);
        return value ? std::optional<std::uint8_t>(static_cast<std::uint8_t>(*value)) : std::nullopt;
    }
    // Level: the number minus one, modulo 256 ("0" and "256" both store 0xFF).
    const auto level = ReadWholeNumber(text, 256);
    // Adding 255 instead of subtracting 1 keeps the sum from going below zero: "1" gives 256 % 256
    // = 0, and "256" gives 511 % 256 = 255.
    return level ? std::optional<std::uint8_t>(static_cast<std::uint8_t>((*level + 255) % 256)) : std::nullopt;
}

// Offsets are file offsets, while the image starts at kFirstOffset, hence the subtraction; at()
// throws for one outside the image. A Level byte of 0xFF shows as 256, so a level saved as "0"
// comes back as "256".
std::string DecodeField(fm::Encoding encoding, const std::vector<std::uint8_t>& image, std::uint32_t offset) {
    auto at = [&](std::uint32_t o) { return image.at(o - fm::kFirstOffset); };
    switch (encoding) {
        case fm::Encoding::Byte: return std::to_string(at(offset));
        case fm::Encoding::Level: return std::to_string(at(offset) + 1);
        case fm::Encoding::Word: {
            // The low byte comes first: 0x34 then 0x12 make 0x1234. The signed cast below turns
            // 0xFFFF into -1 before the conversion sees it.
            const auto bits = static_cast<std::uint16_t>(at(offset) | (at(offset + 1) << 8));
            return std::to_string(WordToText(static_cast<std::int16_t>(bits)));
        }
    }
    return {};
}

// With firstByte 10 and five items, bytes 10 to 14 select positions 0 to 4, while 9 and 15 select
// nothing and show kEquippedText. The byte itself is not kept in the list.
SlotList DecodeSlot(const fm::EquipmentRun& run, std::uint8_t value) {
    const int position = value - run.firstByte;
    if (position >= 0 && position < static_cast<int>(run.items.size()))
        return {position, std::string(run.items[static_cast<std::size_t>(position)])};
    return {std::nullopt, std::string(fm::kEquippedText)};
}

}  // namespace

bool PutWord(std::uint32_t offset, std::string_view field, Patches& patches) {
    // One conversion yields both halves before either is added, so a refused text cannot leave a
    // lone low byte behind.
    const auto pair = DecimalToBytePair(field);
    if (!pair) return false;
    Put(patches, offset, pair->low);
    Put(patches, offset + 1, pair->high);
    return true;
}

// Patches gather in a local list that replaces the caller's at the end; after a refusal the
// caller's list is untouched. A bad field does not stop the walk, so one message names them all.
Result EncodeState(const EditorFields& fields, Patches& patches) {
    Patches out;
    std::vector<std::string> bad;

    for (const auto& run : fm::kEquipmentRuns) {
        for (int k = 0; k < kSlots; ++k) {
            // A list without a selection counts as position 0 and is written as an empty slot.
            const int position = (fields.*run.lists)[static_cast<std::size_t>(k)].selected.value_or(0);
            if (position < 0 || position >= static_cast<int>(run.items.size())) {
                bad.push_back(std::string(run.caption) + " slot " + std::to_string(k + 1) + ": choose an item from the list");
                continue;
            }
            Put(out, run.offset + static_cast<std::uint32_t>(k),
                position == 0 ? fm::kEmptySlot : static_cast<std::uint8_t>(run.firstByte + position));
        }
    }

    // The whole ring is written either way: places past the end of the item table, or all of them
    // when the box is not checked, get kRingEmpty.
    for (std::uint32_t k = 0; k < fm::kRingLength; ++k) {
        const bool item = fields.chkItemRing == 1 && k < fm::kRingItemTable.size();
        Put(out, fm::kRingOffset + k, item ? fm::kRingItemTable[k].id : fm::kRingEmpty);
    }

    const auto& money = fields.chkMoney == 1 ? fm::kMoneyChecked : fm::kMoneyUnchecked;
    for (std::uint32_t k = 0; k < money.size(); ++k) Put(out, fm::kMoneyOffset + k, money[k]);

    for (int c = 0; c < kCharacters; ++c) {
        const auto& character = fm::kCharacterRecords[static_cast<std::size_t>(c)];
        for (const auto& field : fm::kCharacterFields) {
            // A null text means this character has no such field, so no byte is written for it.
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
            if (!ok)
                bad.push_back(std::string(character.name) + ": " + std::string(field.caption) + " (\"" + *text +
                              "\"): enter " + std::string(Expected(field.encoding)));
        }
        // Unlike the ring and money, an unchecked magic box adds no patches, and the file keeps
        // its bytes there.
        if (character.mpIndex && fields.chkMagic.at(static_cast<std::size_t>(*character.mpIndex)) == 1) {
            for (std::uint32_t k = 0; k < fm::kMagicLength; ++k)
                Put(out, character.base + fm::kMagicOffset + k, fm::kMagicValue.at(static_cast<std::size_t>(*character.mpIndex)));
        }
    }

    for (const auto& run : fm::kBoxRuns) {
        const auto& boxes = fields.*run.boxes;
        for (std::uint32_t k = 0; k < boxes.size(); ++k) Put(out, run.offset + k, boxes[k] == 1 ? run.checked : run.unchecked);
    }

    if (!bad.empty()) {
        std::string message = "The state was not saved, because these fields cannot be written:\n";
        for (const auto& line : bad) message += "\n" + line;
        message += "\n\nCorrect them and save again. The file has not been changed.";
        return Result::Failed(message);
    }
    patches = std::move(out);
    return Result::Done();
}

Result LoadState(const std::filesystem::path& path, EditorFields& fields) {
    if (path.empty()) return Result::Skipped();
    std::vector<std::uint8_t> image;
    // The block ends at kMinimumFileSize, so every table offset decoded below must lie between
    // kFirstOffset and that end.
    if (auto r = statefile::Read(path, fm::kFirstOffset, fm::kMinimumFileSize - fm::kFirstOffset,
                                 fm::kMinimumFileSize, image);
        r.failed())
        return r;

    // The file has been read whole, so nothing can fail from here on: the
    // fields are filled in place, and the check boxes keep their states.
    for (int c = 0; c < kCharacters; ++c) {
        const auto& character = fm::kCharacterRecords[static_cast<std::size_t>(c)];
        for (const auto& field : fm::kCharacterFields)
            if (std::string* text = fm::TextOf(fields, field, c))
                *text = DecodeField(field.encoding, image, character.base + field.offset);
    }
    for (const auto& run : fm::kEquipmentRuns)
        for (int k = 0; k < kSlots; ++k)
            (fields.*run.lists)[static_cast<std::size_t>(k)] =
                DecodeSlot(run, image.at(run.offset + static_cast<std::uint32_t>(k) - fm::kFirstOffset));
    return Result::Done();
}

Result SaveState(const std::filesystem::path& path, EditorFields& fields) {
    if (path.empty()) return Result::Skipped();
    Patches patches;
    if (auto r = EncodeState(fields, patches); r.failed()) return r;
    // Patches arrive in field order; sorting brings neighbouring offsets together.
    std::sort(patches.begin(), patches.end(), [](const Patch& a, const Patch& b) { return a.offset < b.offset; });
    if (auto r = statefile::Write(path, patches, fm::kMinimumFileSize); r.failed()) return r;

    // A list with no selection was written as position 0; show it that way now.
    for (const auto& run : fm::kEquipmentRuns)
        for (auto& list : fields.*run.lists)
            if (!list.selected) list = {0, std::string(run.items[0])};
    return Result::Done();
}

}  // namespace vantrel
