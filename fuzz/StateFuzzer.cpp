// libFuzzer target for loading and saving state files. Each input becomes
// a file (any length, any bytes) and a set of editor fields (any texts,
// any list positions or none, any check-box values); the target loads and
// saves through the codec and aborts when the codec breaks a promise:
// the length never changes, a save writes only the offsets of the field
// table, a refused save writes nothing, a short file never loads, and
// whatever loads can be saved again.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EditorFields.h"
#include "FieldMap.h"
#include "Process.h"

namespace {

using namespace vantrel;
namespace fm = vantrel::fieldmap;
using Bytes = std::vector<std::uint8_t>;

void Check(bool ok, const char* broken) {
    if (ok) return;
    std::fprintf(stderr, "state_fuzzer: %s\n", broken);
    std::abort();
}

// ---- The offsets a save may write, from the codec's own tables ---------

struct Writable {
    std::vector<std::uint8_t> always;                           // 1 by absolute offset
    std::array<std::vector<std::uint32_t>, kMagicUsers> magic;  // only when chkMagic(i) is 1
};

Writable BuildWritable() {
    Writable w;
    w.always.assign(fm::kMinimumFileSize, 0);
    auto mark = [&w](std::uint32_t offset) {
        Check(offset >= fm::kFirstOffset && offset < fm::kMinimumFileSize, "a listed offset lies outside the usable range");
        w.always[offset] = 1;
    };
    for (const auto& run : fm::kEquipmentRuns)
        for (int k = 0; k < kSlots; ++k) mark(run.offset + static_cast<std::uint32_t>(k));
    for (std::uint32_t k = 0; k < fm::kRingLength; ++k) mark(fm::kRingOffset + k);
    for (std::uint32_t k = 0; k < fm::kMoneyChecked.size(); ++k) mark(fm::kMoneyOffset + k);
    for (const auto& run : fm::kBoxRuns)
        for (std::uint32_t k = 0; k < std::size(EditorFields{}.*run.boxes); ++k) mark(run.offset + k);

    EditorFields probe;
    for (int c = 0; c < kCharacters; ++c) {
        const auto& character = fm::kCharacterRecords[static_cast<std::size_t>(c)];
        for (const auto& field : fm::kCharacterFields) {
            if (fm::TextOf(probe, field, c) == nullptr) continue;
            mark(character.base + field.offset);
            if (field.encoding == fm::Encoding::Word) mark(character.base + field.offset + 1);
        }
        if (character.mpIndex)
            for (std::uint32_t k = 0; k < fm::kMagicLength; ++k) {
                const std::uint32_t offset = character.base + fm::kMagicOffset + k;
                Check(offset >= fm::kFirstOffset && offset < fm::kMinimumFileSize,
                      "a magic offset lies outside the usable range");
                w.magic[static_cast<std::size_t>(*character.mpIndex)].push_back(offset);
            }
    }
    return w;
}

const Writable& WritableOffsets() {
    static const Writable writable = BuildWritable();
    return writable;
}

// True when every byte that differs between the two images is one a save
// with these check boxes may write.
bool ChangesStayInTable(const Bytes& before, const Bytes& after, const EditorFields& fields) {
    const Writable& w = WritableOffsets();
    auto allowed = [&](std::size_t offset) {
        if (offset >= w.always.size()) return false;
        if (w.always[offset]) return true;
        for (int m = 0; m < kMagicUsers; ++m) {
            const auto& run = w.magic[static_cast<std::size_t>(m)];
            if (fields.chkMagic[static_cast<std::size_t>(m)] == 1 && std::find(run.begin(), run.end(), offset) != run.end())
                return true;
        }
        return false;
    };
    // Whole blocks compare with memcmp; only blocks that differ are walked.
    constexpr std::size_t kBlock = 512;
    for (std::size_t start = 0; start < before.size(); start += kBlock) {
        const std::size_t end = std::min(before.size(), start + kBlock);
        if (std::memcmp(before.data() + start, after.data() + start, end - start) == 0) continue;
        for (std::size_t offset = start; offset < end; ++offset)
            if (before[offset] != after[offset] && !allowed(offset)) {
                std::fprintf(stderr, "state_fuzzer: byte 0x%zX changed from 0x%02X to 0x%02X\n", offset,
                             before[offset], after[offset]);
                return false;
            }
    }
    return true;
}

// ---- The file on disk ----------------------------------------------------

const std::filesystem::path& StatePath() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vantrel-fuzz-" + std::to_string(getpid()) + ".zst");
    return path;
}

void WriteFile(const Bytes& bytes) {
    std::ofstream out(StatePath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    Check(static_cast<bool>(out.flush()), "could not write the temporary state file");
}

Bytes ReadFile() {
    std::error_code ec;
    const auto size = std::filesystem::file_size(StatePath(), ec);
    Check(!ec, "the state file has gone");
    Bytes bytes(size);
    std::ifstream in(StatePath(), std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size));
    Check(static_cast<bool>(in), "could not read the temporary state file");
    return bytes;
}

// ---- Turning the input into a file and fields ------------------------

// Three inputs in four give a full-size file, the rest a short one. The
// bytes from the first listed offset on come from the input; the others
// follow a position-dependent pattern, so that a stray write shows.
Bytes MakeFile(FuzzedDataProvider& in) {
    const bool full = in.ConsumeIntegralInRange<int>(0, 3) != 3;
    const std::uint32_t size = full ? in.ConsumeIntegralInRange<std::uint32_t>(fm::kMinimumFileSize, fm::kMinimumFileSize + 600)
                                    : in.ConsumeIntegralInRange<std::uint32_t>(0, fm::kMinimumFileSize - 1);
    const auto seed = in.ConsumeIntegral<std::uint8_t>();
    Bytes file(size);
    for (std::uint32_t i = 0; i < size; ++i) file[i] = static_cast<std::uint8_t>(seed + i * 167 + (i >> 8));
    const Bytes body = in.ConsumeBytes<std::uint8_t>(fm::kMinimumFileSize - fm::kFirstOffset + 600);
    for (std::size_t k = 0; k < body.size() && fm::kFirstOffset + k < size; ++k) file[fm::kFirstOffset + k] = body[k];
    return file;
}

// A number-like text most of the time (small, signed, of any length, with
// blanks or a fraction), any bytes otherwise.
std::string MakeText(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: return std::to_string(in.ConsumeIntegralInRange<int>(0, 300));
        case 1: return std::to_string(in.ConsumeIntegralInRange<std::int64_t>(-70000, 70000));
        case 2: {  // any number of digits, leading zeros and a sign allowed
            std::string text = in.ConsumeBool() ? "-" : "";
            for (auto n = in.ConsumeIntegralInRange<int>(1, 24); n > 0; --n)
                text += static_cast<char>('0' + in.ConsumeIntegralInRange<int>(0, 9));
            return text;
        }
        case 3: {
            std::string text = std::to_string(in.ConsumeIntegralInRange<int>(-999, 65600));
            text += "." + std::to_string(in.ConsumeIntegralInRange<int>(0, 999));
            return std::string(in.ConsumeIntegralInRange<std::size_t>(0, 2), ' ') + text + " ";
        }
        default: return in.ConsumeRandomLengthString(16);
    }
}

SlotList MakeSlot(FuzzedDataProvider& in) {
    SlotList list;
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: list.selected = std::nullopt; break;
        case 1: list.selected = in.ConsumeIntegral<int>(); break;
        default: list.selected = in.ConsumeIntegralInRange<int>(-2, 24); break;
    }
    list.text = in.ConsumeRandomLengthString(12);
    return list;
}

CheckState MakeBox(FuzzedDataProvider& in) {
    return in.ConsumeBool() ? in.ConsumeIntegralInRange<int>(-1, 2) : in.ConsumeIntegral<int>();
}

EditorFields MakeFields(FuzzedDataProvider& in) {
    EditorFields fields;
    for (int c = 0; c < kCharacters; ++c)
        for (const auto& field : fm::kCharacterFields)
            if (std::string* text = fm::TextOf(fields, field, c)) *text = MakeText(in);
    for (const auto& run : fm::kEquipmentRuns)
        for (auto& list : fields.*run.lists) list = MakeSlot(in);
    fields.chkItemRing = MakeBox(in);
    fields.chkMoney = MakeBox(in);
    for (auto* boxes : {&fields.chkWep, &fields.chkMana})
        for (auto& box : *boxes) box = MakeBox(in);
    for (auto& box : fields.chkMagic) box = MakeBox(in);
    for (auto& box : fields.chkItem) box = MakeBox(in);
    return fields;
}

// ---- The checks ------------------------------------------------------

// Saves `fields` into the file `before` and checks what the save did to
// the file and to the fields. Returns whether the save went through.
bool CheckedSave(const Bytes& before, EditorFields& fields) {
    const EditorFields given = fields;
    const Result r = SaveState(StatePath(), fields);
    const Bytes after = ReadFile();
    Check(r.outcome != Outcome::Skipped, "a save with a path was skipped");
    Check(after.size() == before.size(), "a save changed the file's length");
    if (r.failed()) {
        Check(!r.message.empty(), "a refused save gave no reason");
        Check(after == before, "a refused save changed the file");
        Check(fields == given, "a refused save changed the fields");
        return false;
    }
    Check(before.size() >= fm::kMinimumFileSize, "a save into a short file went through");
    Check(ChangesStayInTable(before, after, given), "a save wrote a byte outside the field table");

    // The only change to the fields: lists without a selection now select position 0.
    EditorFields expected = given;
    for (const auto& run : fm::kEquipmentRuns)
        for (std::size_t k = 0; k < kSlots; ++k) {
            auto& list = (expected.*run.lists)[k];
            const auto& now = (fields.*run.lists)[k];
            if (list.selected) continue;
            Check(now.selected == 0, "a list without a selection does not select position 0 after a save");
            list = now;
        }
    Check(fields == expected, "a save changed fields other than the unselected lists");
    return true;
}

void CheckLoad(const Bytes& file, EditorFields fields) {
    const EditorFields given = fields;
    const Result r = LoadState(StatePath(), fields);
    Check(r.outcome != Outcome::Skipped, "a load with a path was skipped");
    Check(ReadFile() == file, "a load changed the file");
    if (file.size() < fm::kMinimumFileSize) {
        Check(r.failed(), "a file shorter than the field table loaded");
        Check(fields == given, "a failed load changed the fields");
        return;
    }
    Check(!r.failed(), "a full-size regular file did not load");
    Check(fields.chkItemRing == given.chkItemRing && fields.chkMoney == given.chkMoney &&
              fields.chkWep == given.chkWep && fields.chkMana == given.chkMana &&
              fields.chkMagic == given.chkMagic && fields.chkItem == given.chkItem,
          "a load changed a check box");

    Check(CheckedSave(file, fields), "saving right after a load was refused");

    // What was saved loads and saves again without changing a byte.
    const Bytes saved = ReadFile();
    Check(!LoadState(StatePath(), fields).failed(), "a saved file did not load");
    Check(CheckedSave(saved, fields), "saving a reloaded file was refused");
    Check(ReadFile() == saved, "saving a reloaded file changed it");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    const Bytes file = MakeFile(in);
    EditorFields fields = MakeFields(in);

    WriteFile(file);
    EditorFields unloaded = fields;
    CheckedSave(file, unloaded);

    WriteFile(file);
    CheckLoad(file, fields);

    // libFuzzer may end the process without running exit handlers.
    std::error_code ec;
    std::filesystem::remove(StatePath(), ec);
    return 0;
}
