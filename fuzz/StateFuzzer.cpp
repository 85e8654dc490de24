// libFuzzer target for loading and saving state files, in two modes.
//
// ZSNES states: each input becomes a file (any length, any bytes) and a
// set of editor fields (any texts, any list positions or none, any check
// boxes); the target loads and saves through the codec and aborts when the
// codec breaks a promise: the length never changes, a save writes only the
// offsets of the field table, a refused save writes nothing, a short file
// never loads, and whatever loads can be saved again, against the identity
// the last save gave; and a save with one failing write leaves the file as
// it was.
//
// Containers: the input's bytes as they are, or a state the harness
// builds (Snes9x, old and new; ZSNES; bsnes v115; Mesen-S format 9; Mesen2
// with its zlib body of keyed records), the cores' perhaps in RASTATE
// (with RPLY and ACHV blocks around MEM, or without), perhaps in gzip,
// rzip, a bsnes slot (.bst) or a ZIP of slots (.bsz, with other entries),
// then perhaps damaged; they go to the recogniser and through a load and
// a save. Nothing crashes; a refused file stays as it was; a file written
// in place keeps its length, and one written whole still holds the same
// data but where the fields lie, and keeps what lies around it (Mesen2's
// header, a slot's preview, an archive's other entries); a failed save of
// a compressed file leaves no new file behind. A file as the harness made
// it, undamaged, loads with its own field block, or is refused for what
// it is (an archive of several slots with none named, or without the
// slot named, or with no slot at all); the values as loaded save again.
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
#include <optional>
#include <string>
#include <vector>

#include "Compressed.h"
#include "Containers.h"
#include "EditorFields.h"
#include "FileAccess.h"
#include "FieldMap.h"
#include "StateCodec.h"

namespace {

using namespace vantrel;
namespace fm = vantrel::fieldmap;
using Bytes = std::vector<std::uint8_t>;

// The fuzzed files are ZSNES states: the work RAM at a fixed offset.
constexpr std::uint32_t kWorkRam = static_cast<std::uint32_t>(container::kZsnesWorkRam);
constexpr std::uint32_t kFirstOffset = kWorkRam + fm::kBlockFirst;
constexpr std::uint32_t kMinimumFileSize = kWorkRam + fm::kBlockEnd;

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
    w.always.assign(kMinimumFileSize, 0);
    auto mark = [&w](std::uint32_t offset) {
        offset += kWorkRam;
        Check(offset >= kFirstOffset && offset < kMinimumFileSize, "a listed offset lies outside the usable range");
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
                const std::uint32_t offset = kWorkRam + character.base + fm::kMagicOffset + k;
                Check(offset >= kFirstOffset && offset < kMinimumFileSize,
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
// with these check boxes may write, the work RAM at `workRam` in them.
bool ChangesStayInTable(const Bytes& before, const Bytes& after, const EditorFields& fields,
                        std::uint64_t workRam = kWorkRam) {
    const Writable& w = WritableOffsets();
    auto allowed = [&](std::size_t at) {
        if (at < workRam) return false;
        const std::size_t offset = at - workRam + kWorkRam;  // as in a ZSNES state
        if (offset >= w.always.size()) return false;
        if (w.always[offset]) return true;
        for (int m = 0; m < kMagicUsers; ++m) {
            const auto& run = w.magic[static_cast<std::size_t>(m)];
            if (fields.chkMagic[static_cast<std::size_t>(m)] && std::find(run.begin(), run.end(), offset) != run.end())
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

// In a folder of the process's own, which holds nothing else: a save's
// new file shows beside it, and fuzzing processes that run side by side
// never see each other's.
const std::filesystem::path& StatePath() {
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vantrel-fuzz-" + std::to_string(getpid())) / "state.zst";
    return path;
}

void WriteFile(const Bytes& bytes) {
    std::filesystem::create_directories(StatePath().parent_path());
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
    const std::uint32_t size = full ? in.ConsumeIntegralInRange<std::uint32_t>(kMinimumFileSize, kMinimumFileSize + 600)
                                    : in.ConsumeIntegralInRange<std::uint32_t>(0, kMinimumFileSize - 1);
    const auto seed = in.ConsumeIntegral<std::uint8_t>();
    Bytes file(size);
    for (std::uint32_t i = 0; i < size; ++i) file[i] = static_cast<std::uint8_t>(seed + i * 167 + (i >> 8));
    const Bytes body = in.ConsumeBytes<std::uint8_t>(kMinimumFileSize - kFirstOffset + 600);
    for (std::size_t k = 0; k < body.size() && kFirstOffset + k < size; ++k) file[kFirstOffset + k] = body[k];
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

Slot MakeSlot(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return std::nullopt;
        case 1: return in.ConsumeIntegral<int>();
        default: return in.ConsumeIntegralInRange<int>(-2, 24);
    }
}

bool MakeBox(FuzzedDataProvider& in) { return in.ConsumeBool(); }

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
    return fields;
}

// ---- The checks ------------------------------------------------------

// Saves `fields` into the file `before`, checked against `identity`, and
// checks what the save did to the file. Gives the fields the window shows
// afterwards and the new identity, or none when the save was refused.
std::optional<Saved> CheckedSave(const Bytes& before, const EditorFields& fields, const FileIdentity& identity) {
    const auto r = SaveState(StatePath(), fields, identity);
    const Bytes after = ReadFile();
    Check(!r.skipped(), "a save with a path was skipped");
    Check(after.size() == before.size(), "a save changed the file's length");
    if (r.failed()) {
        Check(r.error().path == StatePath(), "a refused save does not name its file");
        Check(r.error().kind != ErrorKind::BadFields || !r.error().fields.empty(), "a refusal for bad fields names none");
        Check(r.error().kind != ErrorKind::FailedPartWay, "a save failed part-way on a healthy file");
        Check(after == before, "a refused save changed the file");
        return std::nullopt;
    }
    Check(before.size() >= kMinimumFileSize, "a save into a short file went through");
    Check(ChangesStayInTable(before, after, fields), "a save wrote a byte outside the field table");

    // The only change to the fields: lists without a selection now select position 0.
    EditorFields expected = fields;
    for (const auto& run : fm::kEquipmentRuns)
        for (Slot& list : expected.*run.lists) list = list.value_or(0);
    EditorFields shown = fields;
    r.value().ShowIn(shown);
    Check(shown == expected, "a save shows fields other than those given, lists aside");
    return r.value();
}

// A save into the file as it is now, as after the user chose to overwrite it.
std::optional<Saved> CheckedSaveAsItIs(const Bytes& before, const EditorFields& fields) {
    const auto identity = IdentifyState(StatePath());
    if (before.size() < kMinimumFileSize) {
        Check(identity.failed() && identity.error().kind == ErrorKind::TooShort, "a short file was identified");
        return std::nullopt;
    }
    Check(identity.ok(), "a full-size regular file could not be identified");
    return CheckedSave(before, fields, identity.value());
}

void CheckLoad(const Bytes& file, EditorFields fields) {
    const EditorFields given = fields;
    const auto r = LoadState(StatePath(), fields);
    Check(!r.skipped(), "a load with a path was skipped");
    Check(ReadFile() == file, "a load changed the file");
    if (file.size() < kMinimumFileSize) {
        Check(r.failed(), "a file shorter than the field table loaded");
        Check(r.error().kind == ErrorKind::TooShort && r.error().actualSize == file.size(),
              "a short file was refused for another reason");
        Check(fields == given, "a failed load changed the fields");
        return;
    }
    Check(r.ok(), "a full-size regular file did not load");
    Check(fields.chkItemRing == given.chkItemRing && fields.chkMoney == given.chkMoney &&
              fields.chkWep == given.chkWep && fields.chkMana == given.chkMana && fields.chkMagic == given.chkMagic,
          "a load changed a check box");

    const auto first = CheckedSave(file, fields, r.value());
    Check(first.has_value(), "saving right after a load was refused");

    // What was saved loads and saves again without changing a byte, and
    // the identity the first save gave is the file as it is now.
    const Bytes saved = ReadFile();
    const auto again = IdentifyState(StatePath());
    Check(again.ok() && again.value() == first->identity, "a save gave an identity other than the file's");
    EditorFields reloaded = fields;
    first->ShowIn(reloaded);
    const auto r2 = LoadState(StatePath(), reloaded);
    Check(r2.ok(), "a saved file did not load");
    Check(CheckedSave(saved, reloaded, r2.value()).has_value(), "saving a reloaded file was refused");
    Check(ReadFile() == saved, "saving a reloaded file changed it");
}

// ---- A write that fails -------------------------------------------------

// Write call `failingWrite` of a save fails with `writeError`, after
// writing the first `partly` bytes of what it was given.
int writesSoFar = 0;
int failingWrite = 0;
std::size_t partly = 0;
std::errc writeError = std::errc::io_error;

std::error_code FailingWrite(sys::NativeHandle handle, std::uint64_t offset, std::span<const std::uint8_t> bytes,
                             std::size_t& done) {
    if (++writesSoFar != failingWrite) return sys::SystemCalls().writeAt(handle, offset, bytes, done);
    if (partly > 0 && partly < bytes.size()) {
        failingWrite = writesSoFar + 1;  // the call for the rest fails
        return sys::SystemCalls().writeAt(handle, offset, bytes.first(partly), done);
    }
    return std::make_error_code(writeError);
}

// A save right after a load, with one write failing: either the failure
// comes after the last run and the save goes through, or it is reported
// and the file is byte for byte as it was.
void CheckFailedWrite(const Bytes& file, EditorFields fields, FuzzedDataProvider& in) {
    const auto loaded = LoadState(StatePath(), fields);
    if (!loaded.ok()) return;
    writesSoFar = 0;
    failingWrite = in.ConsumeIntegralInRange<int>(1, 24);
    partly = in.ConsumeIntegralInRange<std::size_t>(0, 12);
    const std::errc errors[] = {std::errc::io_error, std::errc::no_space_on_device, std::errc::file_too_large};
    writeError = errors[in.ConsumeIntegralInRange<std::size_t>(0, std::size(errors) - 1)];
    sys::Calls calls = sys::SystemCalls();
    calls.writeAt = FailingWrite;
    const sys::ScopedCalls failing(calls);

    const auto r = SaveState(StatePath(), fields, loaded.value());
    if (r.ok()) {
        Check(writesSoFar < failingWrite, "a save whose write failed was reported as saved");
        return;
    }
    Check(r.error().kind == ErrorKind::WriteFailed, "a failed write was not put right");
    Check(r.error().system == writeError, "a failed write reported another cause");
    Check(ReadFile() == file, "a failed write left the file changed");
}

// ---- Containers ------------------------------------------------------------

void Append(Bytes& out, std::string_view text) { out.insert(out.end(), text.begin(), text.end()); }
void Append(Bytes& out, const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }
void AppendLe32(Bytes& out, std::uint64_t value) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}
void SetLe32(Bytes& out, std::size_t at, std::uint64_t value) {
    for (std::size_t k = 0; k < 4; ++k) out[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

// Bytes that follow their position, so that a stray write shows.
Bytes Pattern(std::size_t size, unsigned step) {
    Bytes out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * step + (i >> 9));
    return out;
}

// The field block's bytes from the input, or as many as half the input
// left gives, so that the choices after them still come from the input.
// An input that runs out chooses the first of each choice: the plainest file.
Bytes BlockBytes(FuzzedDataProvider& in) {
    return in.ConsumeBytes<std::uint8_t>(std::min<std::size_t>(fm::kBlockLength, in.remaining_bytes() / 2));
}

// The work RAM: a pattern, with the field block from the input.
Bytes WorkRam(FuzzedDataProvider& in) {
    Bytes ram = Pattern(container::kWorkRamSize, 13);
    const Bytes block = BlockBytes(in);
    std::copy(block.begin(), block.end(), ram.begin() + fm::kBlockFirst);
    return ram;
}

Bytes FieldBlock(const Bytes& ram, std::size_t workRam = 0) {
    const auto first = ram.begin() + static_cast<std::ptrdiff_t>(workRam + fm::kBlockFirst);
    return {first, first + fm::kBlockLength};
}

// A file the harness made, and what the codec must make of it while it
// is as made.
struct Made {
    Bytes file;
    // The field block its work RAM holds, where it is a state of a known
    // format in a container that may hold it: it must load, with this block.
    Bytes block;
    bool core = false;  // an emulator's own state, as RetroArch and bsnes's slots hold one
    std::string slot;   // the slot to load, of an archive
    // An archive refused for what it is: several slots and none named, a
    // slot it lacks, or no slot at all; with the slots it has.
    std::optional<ErrorKind> refused;
    std::vector<std::string> slots;
    Bytes preview;  // a bsnes slot's, after its state
    bool damaged = false;
};

// A Snes9x state: a name block, the work RAM and perhaps a screenshot
// block of input bytes, with the magic of Snes9x 1.43 and older or the newer.
Made Snes9xState(FuzzedDataProvider& in) {
    Made made;
    Bytes& out = made.file;
    Append(out, in.ConsumeBool() ? "#!s9xsnp:0012\n" : "#!snes9x:0001\n");
    auto block = [&out](const char* name, const Bytes& data) {
        char header[16];
        std::snprintf(header, sizeof header, "%s:%06zu:", name, data.size());
        Append(out, header);
        Append(out, data);
    };
    block("NAM", Bytes{'r', 'o', 'm', 0});
    const Bytes ram = WorkRam(in);
    block("RAM", ram);
    if (in.ConsumeBool()) block("SHO", in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 2048)));
    made.block = FieldBlock(ram);
    made.core = true;
    return made;
}

// A ZSNES state with its magic, as a compressed layer must hold it.
Made ZsnesState(FuzzedDataProvider& in) {
    Made made;
    Bytes& out = made.file;
    out = Pattern(kMinimumFileSize + in.ConsumeIntegralInRange<std::size_t>(0, 600), 167);
    const std::string_view magic = "ZSNES Save State File V143\x1A\x8F";
    std::copy(magic.begin(), magic.end(), out.begin());
    const Bytes body = BlockBytes(in);
    std::copy(body.begin(), body.end(), out.begin() + kFirstOffset);
    made.block = FieldBlock(out, kWorkRam);
    return made;
}

// A bsnes v115 state: "BST1", its own length, a version text, the
// synchronize and fast-PPU bytes, SRAM of a size the input picks, the
// CPU's frequency (NTSC or PAL) and the work RAM, then more of the state.
Made Bsnes115State(FuzzedDataProvider& in) {
    constexpr std::size_t kVersionAt = 8, kVersionLength = 16, kSyncAt = 536;
    constexpr std::size_t kFrequencyAt = 606, kWorkRamAt = 644;  // after the SRAM
    constexpr std::string_view kVersions[] = {"115", "115.1", "114.2"};
    constexpr std::uint32_t kFrequencies[] = {21477272, 21281370};
    constexpr std::size_t kSrams[] = {0, 2048, 8192};
    const std::size_t sram = kSrams[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kSrams) - 1)];
    const std::string_view version = kVersions[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kVersions) - 1)];
    const Bytes ram = WorkRam(in);

    Made made;
    Bytes& out = made.file;
    out = Pattern(kWorkRamAt + sram + ram.size() + in.ConsumeIntegralInRange<std::size_t>(0, 4096), 29);
    const std::string_view magic = "BST1";
    std::copy(magic.begin(), magic.end(), out.begin());
    SetLe32(out, 4, out.size());
    std::fill_n(out.begin() + kVersionAt, kVersionLength, 0);
    std::copy(version.begin(), version.end(), out.begin() + kVersionAt);
    out[kSyncAt] = in.ConsumeBool();
    out[kSyncAt + 1] = in.ConsumeBool();
    // The codec tries the SRAM sizes smallest first: no smaller size finds a frequency.
    for (std::size_t n = 0; n < sram; n = n == 0 ? 2048 : n * 2) std::fill_n(out.begin() + kFrequencyAt + n, 4, 0);
    SetLe32(out, kFrequencyAt + sram, kFrequencies[in.ConsumeIntegralInRange<std::size_t>(0, 1)]);
    std::copy(ram.begin(), ram.end(), out.begin() + kWorkRamAt + sram);
    made.block = FieldBlock(ram);
    made.core = true;
    return made;
}

// A Mesen-S state (format 9): "MSS", the emulator's version (before 2.0),
// the format, a hash, a Game Boy byte, the ROM's name, the CPU's block,
// the memory manager's (a first sub-block, the work RAM's size and the
// work RAM, then more), then more blocks.
Made MesenSState(FuzzedDataProvider& in) {
    Made made;
    Bytes& out = made.file;
    Append(out, "MSS");
    AppendLe32(out, in.ConsumeIntegralInRange<std::uint32_t>(0, 0x1FFFF));
    AppendLe32(out, 9);
    out.insert(out.end(), 40, 'X');
    out.push_back(0);
    const std::string rom = in.ConsumeRandomLengthString(32);
    AppendLe32(out, rom.size());
    Append(out, rom);
    const Bytes cpu = Pattern(in.ConsumeIntegralInRange<std::size_t>(0, 64), 5);
    const Bytes first = Pattern(in.ConsumeIntegralInRange<std::size_t>(0, 32), 3);
    const Bytes after = Pattern(in.ConsumeIntegralInRange<std::size_t>(0, 32), 11);
    const Bytes ram = WorkRam(in);
    AppendLe32(out, cpu.size());
    Append(out, cpu);
    AppendLe32(out, 4 + first.size() + 4 + ram.size() + after.size());
    AppendLe32(out, first.size());
    Append(out, first);
    AppendLe32(out, ram.size());
    Append(out, ram);
    Append(out, after);
    Append(out, Pattern(in.ConsumeIntegralInRange<std::size_t>(0, 4096), 17));
    made.block = FieldBlock(ram);
    made.core = true;
    return made;
}

// A Mesen2 state: "MSS", the emulator's version (2.0 on), format 4 (or 3
// with a hash), the console, a screenshot of input bytes, the ROM's
// name, and a body of records (key, NUL, u32 length, value) with the work
// RAM's among others in an order the input picks; now and then with
// bytes after the body. A quarter of them are not quite right: another
// console, two work RAMs, one of another size, or none.
Made Mesen2State(FuzzedDataProvider& in) {
    constexpr std::string_view kWorkRamKey = "memoryManager.workRam";
    struct Known {
        std::string_view key;
        std::size_t size;
    };
    constexpr Known kOthers[] = {{"cpu.a", 2},        {"cpu.cycleCount", 8},
                                 {"ppu.frameCount", 4}, {"memoryManager.masterClock", 8},
                                 {"spc.dsp.regs", 128}, {"memoryManager.registerHandlerB.wramPosition", 4}};
    enum Quirk { kOtherConsole = 1, kTwoWorkRams, kWorkRamSize, kNoWorkRam };
    const int quirk = in.ConsumeIntegralInRange<int>(0, 15);

    Bytes file;
    Append(file, "MSS");
    AppendLe32(file, 0x20000 + in.ConsumeIntegralInRange<std::uint32_t>(0, 0x10000));
    const bool older = in.ConsumeIntegralInRange<int>(0, 3) == 3;
    AppendLe32(file, older ? 3 : 4);
    if (older) file.insert(file.end(), 40, 'h');
    AppendLe32(file, quirk == kOtherConsole ? in.ConsumeIntegralInRange<std::uint32_t>(1, 8) : 0);  // 0: the SNES
    const Bytes screenshot = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 256));
    for (const std::uint32_t value : {256u * 239u * 4u, 256u, 239u, 100u}) AppendLe32(file, value);
    AppendLe32(file, screenshot.size());
    Append(file, screenshot);
    const std::string rom = in.ConsumeRandomLengthString(32);
    AppendLe32(file, rom.size());
    Append(file, rom);
    // An empty body, which the records replace, and perhaps bytes after it.
    file.push_back(1);
    AppendLe32(file, 0);
    AppendLe32(file, 0);
    if (in.ConsumeIntegralInRange<int>(0, 7) == 7)
        Append(file, in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(1, 64)));

    std::vector<std::pair<std::string, Bytes>> records;
    for (int n = in.ConsumeIntegralInRange<int>(0, 5); n > 0; --n) {
        if (in.ConsumeBool()) {
            const Known& known = kOthers[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kOthers) - 1)];
            records.emplace_back(known.key, Pattern(known.size, 7));
            continue;
        }
        std::string key = in.ConsumeRandomLengthString(48);
        std::erase(key, '\0');
        if (key == kWorkRamKey) continue;
        records.emplace_back(key, in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 64)));
    }
    Bytes ram = WorkRam(in);
    const Bytes block = FieldBlock(ram);
    if (quirk == kWorkRamSize) ram.resize(ram.size() - 1 - in.ConsumeIntegralInRange<std::size_t>(0, 63));
    for (int copies = quirk == kNoWorkRam ? 0 : quirk == kTwoWorkRams ? 2 : 1; copies > 0; --copies) {
        const auto at = in.ConsumeIntegralInRange<std::size_t>(0, records.size());
        records.emplace(records.begin() + static_cast<std::ptrdiff_t>(at), kWorkRamKey, ram);
    }
    Bytes body;
    for (const auto& [key, value] : records) {
        Append(body, key);
        body.push_back(0);
        AppendLe32(body, value.size());
        Append(body, value);
    }

    Made made;
    made.file = testing::WithMesen2Body(file, body);
    if (quirk == 0 || quirk > kNoWorkRam) made.block = block;
    return made;
}

// RASTATE around a core's state, perhaps with the blocks newer RetroArch
// writes around it: a replay before it, achievements after it.
Bytes RetroArchState(const Bytes& core, FuzzedDataProvider& in) {
    Bytes out;
    Append(out, "RASTATE\x01");
    auto block = [&out](std::string_view id, const Bytes& data) {
        Append(out, id);
        AppendLe32(out, data.size());
        Append(out, data);
        out.resize((out.size() + 7) & ~std::size_t{7}, 0);
    };
    if (in.ConsumeBool()) block("RPLY", in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 64)));
    block("MEM ", core);
    if (in.ConsumeBool()) block("ACHV", in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 64)));
    block("END ", {});
    return out;
}

// ZIP's methods, as libzip numbers them.
constexpr int kStored = 0, kDeflated = 8;

// bsnes's archive of slots around the state's slot file: its slot among
// others (copies of it, or input bytes) and entries that are no slots,
// stored or now and then deflated. The slot to load is the state's, or
// none, or one the archive lacks; now and then the archive holds no slot.
void BsnesArchive(Made& made, FuzzedDataProvider& in) {
    constexpr std::string_view kSlotNames[] = {"Quick/Slot 1.bst", "Quick/Slot 2.bst", "Quick/Slot 3.bst",
                                               "Quick/Undo.bst", "Quick/Redo.bst", "Managed/Start.bst"};
    constexpr std::string_view kOtherNames[] = {"Quick/Slot 1.png", "notes.txt", "Quick/Slot 1.bst.old"};
    auto method = [&in] { return in.ConsumeIntegralInRange<int>(0, 7) == 7 ? kDeflated : kStored; };
    std::vector<testing::ZipEntry> entries;
    std::vector<std::size_t> slotsFree(std::size(kSlotNames));
    for (std::size_t k = 0; k < slotsFree.size(); ++k) slotsFree[k] = k;
    auto takeName = [&]() -> std::string {
        const auto k = in.ConsumeIntegralInRange<std::size_t>(0, slotsFree.size() - 1);
        const std::string name(kSlotNames[slotsFree[k]]);
        slotsFree.erase(slotsFree.begin() + static_cast<std::ptrdiff_t>(k));
        return name;
    };

    const bool noSlot = in.ConsumeIntegralInRange<int>(0, 7) == 7;
    std::string mine;
    if (!noSlot) {
        mine = takeName();
        made.preview = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 128));
        entries.push_back({mine, testing::BsnesSlot(made.file, made.preview), method()});
        for (int n = in.ConsumeIntegralInRange<int>(0, 3); n > 0; --n) {
            Bytes other = in.ConsumeBool() ? entries.front().bytes
                                           : in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 256));
            entries.push_back({takeName(), std::move(other), method()});
        }
    }
    for (int n = in.ConsumeIntegralInRange<int>(noSlot ? 1 : 0, 2); n > 0; --n)
        entries.push_back({std::string(kOtherNames[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kOtherNames) - 1)]),
                           in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 256)), method()});
    // Entries come in an order the input picks; names twice are dropped.
    for (std::size_t k = entries.size(); k > 1; --k)
        std::swap(entries[k - 1], entries[in.ConsumeIntegralInRange<std::size_t>(0, k - 1)]);
    std::vector<testing::ZipEntry> unique;
    for (auto& entry : entries)
        if (std::none_of(unique.begin(), unique.end(), [&](const auto& e) { return e.name == entry.name; }))
            unique.push_back(std::move(entry));
    for (const auto& entry : unique)
        if (entry.name.ends_with(".bst")) made.slots.push_back(entry.name);

    if (!made.core) made.block.clear();  // a slot holds an emulator's own state
    if (noSlot) {
        made.refused = ErrorKind::NotAState;
        made.block.clear();
    } else if (made.slots.size() == 1) {
        if (in.ConsumeBool()) made.slot = mine;
    } else if (in.ConsumeIntegralInRange<int>(0, 3) == 3) {
        made.refused = ErrorKind::SlotNeeded;
    } else {
        made.slot = mine;
    }
    if (!noSlot && in.ConsumeIntegralInRange<int>(0, 7) == 7 && !slotsFree.empty()) {
        made.slot = takeName();
        made.refused = ErrorKind::NoSuchSlot;
    }
    made.file = testing::Zip(unique);
}

// A flipped byte, a cut, or a byte put in, at a place the input picks.
void Damage(Made& made, FuzzedDataProvider& in) {
    Bytes& file = made.file;
    if (file.empty() || in.ConsumeIntegralInRange<int>(0, 2) != 2) return;
    const auto at = in.ConsumeIntegralInRange<std::size_t>(0, file.size() - 1);
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: file[at] ^= static_cast<std::uint8_t>(1 + in.ConsumeIntegralInRange<int>(0, 254)); break;
        case 1: file.resize(at); break;
        default: file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), in.ConsumeIntegral<std::uint8_t>()); break;
    }
    made.damaged = true;
}

// Input bytes as they are, or a state of one of the emulators, perhaps in
// RASTATE, perhaps in gzip, rzip, a bsnes slot or an archive of slots;
// or a Mesen2 state. Then perhaps damaged.
Made MakeContainer(FuzzedDataProvider& in) {
    Made made;
    switch (in.ConsumeIntegralInRange<int>(0, 5)) {
        case 0: made.file = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 8192)); break;
        case 1: made = Snes9xState(in); break;
        case 2: made = ZsnesState(in); break;
        case 3: made = Bsnes115State(in); break;
        case 4: made = MesenSState(in); break;
        default:
            made = Mesen2State(in);
            Damage(made, in);
            return made;
    }
    if (in.ConsumeBool()) {
        made.file = RetroArchState(made.file, in);
        if (!made.core) made.block.clear();  // RetroArch holds an emulator's own state
        made.core = false;
    }
    switch (in.ConsumeIntegralInRange<int>(0, 4)) {
        case 0: break;
        case 1: made.file = testing::Gzip(made.file); break;
        case 2: made.file = testing::Rzip(made.file, in.ConsumeIntegralInRange<std::uint32_t>(4096, 262144)); break;
        case 3:
            made.preview = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 128));
            made.file = testing::BsnesSlot(made.file, made.preview);
            if (!made.core) made.block.clear();
            break;
        default: BsnesArchive(made, in); break;
    }
    Damage(made, in);
    return made;
}

// Whether a save left a file beside the state, a new file of its own or the old state.
bool NewFileLeft() {
    for (const auto& entry : std::filesystem::directory_iterator(StatePath().parent_path()))
        if (entry.path() != StatePath()) return true;
    return false;
}

// The data a file holds, read apart from the codec: a file written whole
// that the codec took must be one zlib and libzip read too. The reader
// reads every entry of an archive: of a damaged one, an entry the codec
// had no need to read may stop it, and then there is nothing.
std::optional<Bytes> Held(const Bytes& file, const container::Format& format, bool damaged) {
    if (!container::Compressed(format)) return file;
    try {
        return testing::Inside(file, format.slot);
    } catch (const std::exception& e) {
        if (damaged && format.layers.front() == ContainerId::BsnesArchive) return std::nullopt;
        std::fprintf(stderr, "state_fuzzer: %s\n", e.what());
        Check(false, "a file written whole that the codec took is one zlib or libzip cannot read");
    }
    return std::nullopt;
}

// What the codec must make of a file as the harness made it: an archive
// refused for what it is, naming its slots; a state of a known format, in
// a container that may hold it, loaded with its own field block.
void CheckAsMade(const Made& made, const Result<FileIdentity>& loaded) {
    if (made.damaged) return;
    if (made.refused) {
        Check(loaded.failed() && loaded.error().kind == *made.refused, "an archive was not refused for what it is");
        if (*made.refused == ErrorKind::NotAState)
            Check(loaded.error().looksLike == Foreign::Zip, "an archive without slots was taken for another kind of file");
        else
            Check(loaded.error().slotNames == made.slots, "a refusal lists other slots than the archive has");
        if (*made.refused == ErrorKind::NoSuchSlot) Check(loaded.error().block == made.slot, "a refusal names another slot");
        return;
    }
    if (made.block.empty()) return;
    Check(loaded.ok(), "a state of a known format did not load");
    Check(loaded.value().span == made.block, "a state loaded a field block other than its own");
}

// What a file written whole keeps around its state: Mesen2's header; a
// bsnes slot's preview, the state encoded as bsnes encodes it; every
// other entry of an archive, and the slot stored, where it was.
void CheckKeptAround(const Made& made, ContainerId outer, const Bytes& file, const Bytes& written,
                     const Bytes& after, const std::string& slot) {
    try {
        switch (outer) {
            case ContainerId::Mesen2:
                Check(testing::Mesen2Header(written) == testing::Mesen2Header(file), "a save changed a Mesen2 header");
                break;
            case ContainerId::BsnesSlot:
                if (!made.damaged)
                    Check(written == testing::BsnesSlot(after, made.preview), "a save wrote a slot unlike bsnes's");
                break;
            case ContainerId::BsnesArchive: {
                std::vector<testing::ZipEntry> was;
                try {
                    was = testing::ZipEntries(file);
                } catch (const std::exception&) {
                    return;  // a damaged entry the codec did not need to read
                }
                const auto now = testing::ZipEntries(written);
                Check(now.size() == was.size(), "a save changed the number of an archive's entries");
                for (std::size_t k = 0; k < now.size(); ++k) {
                    Check(now[k].name == was[k].name, "a save renamed or moved an archive's entry");
                    if (now[k].name != slot) {
                        Check(now[k] == was[k], "a save changed an archive's other entry");
                        continue;
                    }
                    Check(now[k].method == kStored, "a save compressed a slot");
                    if (!made.damaged)
                        Check(now[k].bytes == testing::BsnesSlot(after, made.preview), "a save wrote a slot unlike bsnes's");
                }
                break;
            }
            default: break;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "state_fuzzer: %s\n", e.what());
        Check(false, "a file written whole cannot be read apart from the codec");
    }
}

void CheckContainer(FuzzedDataProvider& in) {
    const Made made = MakeContainer(in);
    const Bytes& file = made.file;
    const EditorFields fields = MakeFields(in);

    // The recogniser on the bytes in memory: where it finds the work RAM,
    // the field block lies inside the data.
    const auto found = container::Recognise(MemorySource(file), true, made.slot);
    if (found.ok()) {
        const bool compressed = container::Compressed(found.value().format);
        const std::uint64_t size = compressed ? found.value().inside.size() : file.size();
        Check(found.value().format.workRam + fm::kBlockEnd <= size, "the field block lies past the end of the data");
        Check(compressed != found.value().inside.empty(), "a compressed file's data is missing, or another's is there");
    }

    WriteFile(file);
    EditorFields loadedFields = fields;
    const auto loaded = LoadState(StatePath(), loadedFields, made.slot);
    Check(ReadFile() == file, "a load changed the file");
    Check(loaded.ok() == found.ok(), "the file on disk and in memory were found to be different things");
    CheckAsMade(made, loaded);
    if (!loaded.ok()) {
        const auto r = SaveState(StatePath(), fields, FieldSelection::Everything(), nullptr, made.slot);
        Check(r.failed(), "a file that does not load was saved into");
        Check(ReadFile() == file, "a refused save changed the file");
        return;
    }
    const auto& format = loaded.value().format;
    const bool compressed = container::Compressed(format);
    const std::uint64_t workRam = format.workRam;
    const std::optional<Bytes> before = Held(file, format, made.damaged);

    // The values as loaded, the check boxes as made, and a text or two
    // from the input, which may not fit.
    EditorFields toSave = loadedFields;
    bool retyped = false;
    if (in.ConsumeBool()) {
        toSave.txtLevel[0] = MakeText(in);
        retyped = true;
    }
    if (in.ConsumeBool()) {
        toSave.txtHPR[1] = MakeText(in);
        retyped = true;
    }
    const auto saved = SaveState(StatePath(), toSave, loaded.value());
    const Bytes written = ReadFile();
    if (saved.failed()) {
        Check(retyped, "saving the values as loaded was refused");
        Check(written == file, "a refused save changed the file");
        Check(!NewFileLeft(), "a refused save left a new file");
        return;
    }
    if (!compressed) Check(written.size() == file.size(), "a save changed the length of a file written in place");
    Check(!NewFileLeft(), "a save left a new file beside the state");
    const std::optional<Bytes> after = Held(written, format, made.damaged);
    Check(after || !before, "a save made a file that cannot be read apart from the codec");
    if (before) {
        Check(after->size() == before->size(), "a save changed the length of the data");
        Check(ChangesStayInTable(*before, *after, toSave, workRam), "a save wrote a byte outside the field table");
        if (compressed) CheckKeptAround(made, format.layers.front(), file, written, *after, format.slot);
    }

    // Saved again, reloaded, it is the same file, byte for byte.
    EditorFields again = toSave;
    saved.value().ShowIn(again);
    const auto reloaded = LoadState(StatePath(), again, made.slot);
    Check(reloaded.ok() && reloaded.value() == saved.value().identity, "a saved file does not load as saved");
    const auto second = SaveState(StatePath(), again, reloaded.value());
    Check(second.ok() && ReadFile() == written, "saving a reloaded file changed it");

    // One failing write: for a file written whole, the new file's.
    writesSoFar = 0;
    failingWrite = 1;
    partly = in.ConsumeIntegralInRange<std::size_t>(0, 12);
    writeError = std::errc::no_space_on_device;
    sys::Calls calls = sys::SystemCalls();
    calls.writeAt = FailingWrite;
    const sys::ScopedCalls failing(calls);
    EditorFields other = again;
    other.txtLevel[0] = other.txtLevel[0] == "1" ? "2" : "1";
    const auto r = SaveState(StatePath(), other, second.value().identity);
    if (r.failed()) {
        Check(ReadFile() == written, "a failed save changed the file");
        Check(!NewFileLeft(), "a failed save left a new file");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    if (in.ConsumeBool()) {
        CheckContainer(in);
    } else {
        const Bytes file = MakeFile(in);
        EditorFields fields = MakeFields(in);

        WriteFile(file);
        CheckedSaveAsItIs(file, fields);

        WriteFile(file);
        CheckLoad(file, fields);

        WriteFile(file);
        CheckFailedWrite(file, fields, in);
    }

    // libFuzzer may end the process without running exit handlers.
    std::error_code ec;
    std::filesystem::remove_all(StatePath().parent_path(), ec);
    return 0;
}
