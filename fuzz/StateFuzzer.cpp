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
// Containers: the input's bytes as they are, or wrapped by the harness in
// Snes9x blocks, RASTATE, gzip and rzip (rzip around RASTATE around
// Snes9x, say), then perhaps damaged; they go to the recogniser and
// through a load and a save. Nothing crashes; a refused file stays as it
// was; a file written in place keeps its length, and one written whole
// still holds the same data but where the fields lie; a failed save of a
// compressed file leaves no new file behind.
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

// A Snes9x state: a name block, the work RAM (a pattern, with the field
// block from the input) and perhaps a screenshot block of input bytes.
Bytes Snes9xState(FuzzedDataProvider& in) {
    Bytes out;
    Append(out, "#!s9xsnp:0012\n");
    auto block = [&out](const char* name, const Bytes& data) {
        char header[16];
        std::snprintf(header, sizeof header, "%s:%06zu:", name, data.size());
        Append(out, header);
        out.insert(out.end(), data.begin(), data.end());
    };
    block("NAM", Bytes{'r', 'o', 'm', 0});
    Bytes ram(container::kWorkRamSize);
    for (std::size_t i = 0; i < ram.size(); ++i) ram[i] = static_cast<std::uint8_t>(i * 13 + (i >> 9));
    const Bytes fieldBytes = in.ConsumeBytes<std::uint8_t>(fm::kBlockLength);
    std::copy(fieldBytes.begin(), fieldBytes.end(), ram.begin() + fm::kBlockFirst);
    block("RAM", ram);
    if (in.ConsumeBool()) block("SHO", in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 2048)));
    return out;
}

// A ZSNES state with its magic, as a compressed layer must hold it.
Bytes ZsnesState(FuzzedDataProvider& in) {
    Bytes out(kMinimumFileSize + in.ConsumeIntegralInRange<std::size_t>(0, 600));
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<std::uint8_t>(i * 167 + (i >> 8));
    const std::string_view magic = "ZSNES Save State File V143\x1A\x8F";
    std::copy(magic.begin(), magic.end(), out.begin());
    const Bytes body = in.ConsumeBytes<std::uint8_t>(fm::kBlockLength);
    std::copy(body.begin(), body.end(), out.begin() + kFirstOffset);
    return out;
}

// A flipped byte, a cut, or a byte put in, at a place the input picks.
void Damage(Bytes& file, FuzzedDataProvider& in) {
    if (file.empty() || in.ConsumeIntegralInRange<int>(0, 2) != 0) return;
    const auto at = in.ConsumeIntegralInRange<std::size_t>(0, file.size() - 1);
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: file[at] ^= static_cast<std::uint8_t>(1 + in.ConsumeIntegralInRange<int>(0, 254)); break;
        case 1: file.resize(at); break;
        default: file.insert(file.begin() + static_cast<std::ptrdiff_t>(at), in.ConsumeIntegral<std::uint8_t>()); break;
    }
}

Bytes MakeContainer(FuzzedDataProvider& in) {
    Bytes state;
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: state = in.ConsumeBytes<std::uint8_t>(in.ConsumeIntegralInRange<std::size_t>(0, 8192)); break;
        case 1: state = Snes9xState(in); break;
        default: state = ZsnesState(in); break;
    }
    if (in.ConsumeBool()) state = testing::RetroArchState(state);
    switch (in.ConsumeIntegralInRange<int>(0, 2)) {
        case 0: break;
        case 1: state = testing::Gzip(state); break;
        default: state = testing::Rzip(state, in.ConsumeIntegralInRange<std::uint32_t>(4096, 262144)); break;
    }
    Damage(state, in);
    return state;
}

// Whether a new file of a failed save is left beside the state.
bool NewFileLeft() {
    const std::string prefix = "." + StatePath().filename().string() + ".";
    for (const auto& entry : std::filesystem::directory_iterator(StatePath().parent_path()))
        if (entry.path().filename().string().starts_with(prefix)) return true;
    return false;
}

// The data a file holds, read apart from the codec: a compressed file
// the codec took must be one zlib reads too.
Bytes Held(const Bytes& file, bool compressed) {
    if (!compressed) return file;
    try {
        return testing::Inside(file);
    } catch (const std::exception&) {
        Check(false, "a compressed file the codec took is one zlib cannot read");
    }
    return {};
}

void CheckContainer(FuzzedDataProvider& in) {
    const Bytes file = MakeContainer(in);
    const EditorFields fields = MakeFields(in);

    // The recogniser on the bytes in memory: where it finds the work RAM,
    // the field block lies inside the data.
    const auto found = container::Recognise(MemorySource(file));
    if (found.ok()) {
        const bool compressed = container::Compressed(found.value().format);
        const std::uint64_t size = compressed ? found.value().inside.size() : file.size();
        Check(found.value().format.workRam + fm::kBlockEnd <= size, "the field block lies past the end of the data");
        Check(compressed != found.value().inside.empty(), "a compressed file's data is missing, or another's is there");
    }

    WriteFile(file);
    EditorFields loadedFields = fields;
    const auto loaded = LoadState(StatePath(), loadedFields);
    Check(ReadFile() == file, "a load changed the file");
    Check(loaded.ok() == found.ok(), "the file on disk and in memory were found to be different things");
    if (!loaded.ok()) {
        const auto r = SaveState(StatePath(), fields, FieldSelection::Everything(), nullptr);
        Check(r.failed(), "a file that does not load was saved into");
        Check(ReadFile() == file, "a refused save changed the file");
        return;
    }
    const bool compressed = container::Compressed(loaded.value().format);
    const std::uint64_t workRam = loaded.value().format.workRam;
    const Bytes before = Held(file, compressed);

    // The values as loaded, the check boxes as made, and a text or two
    // from the input, which may not fit.
    EditorFields toSave = loadedFields;
    if (in.ConsumeBool()) toSave.txtLevel[0] = MakeText(in);
    if (in.ConsumeBool()) toSave.txtHPR[1] = MakeText(in);
    const auto saved = SaveState(StatePath(), toSave, loaded.value());
    const Bytes written = ReadFile();
    if (saved.failed()) {
        Check(written == file, "a refused save changed the file");
        Check(!NewFileLeft(), "a refused save left a new file");
        return;
    }
    if (!compressed) Check(written.size() == file.size(), "a save changed the length of a file written in place");
    const Bytes after = Held(written, compressed);
    Check(after.size() == before.size(), "a save changed the length of the data");
    Check(ChangesStayInTable(before, after, toSave, workRam), "a save wrote a byte outside the field table");
    Check(!NewFileLeft(), "a save left a new file beside the state");

    // Saved again, reloaded, it is the same file, byte for byte.
    EditorFields again = toSave;
    saved.value().ShowIn(again);
    const auto reloaded = LoadState(StatePath(), again);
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
    std::filesystem::remove(StatePath(), ec);
    return 0;
}
