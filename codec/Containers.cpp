#include "Containers.h"

#include <algorithm>
#include <cstring>

#include "FieldMap.h"
#include "containers/Parts.h"

namespace vantrel {

std::error_code MemorySource::Read(std::uint64_t offset, std::span<std::uint8_t> out, std::size_t& done) const {
    done = 0;
    if (offset >= bytes_.size()) return {};
    done = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), bytes_.size() - offset));
    if (done > 0) std::memcpy(out.data(), bytes_.data() + offset, done);  // an empty span may have no data
    return {};
}

namespace container {
namespace {

using namespace parts;

// ---- ZSNES -----------------------------------------------------------------
// Flat, with the work RAM at 0xC13. The oldest files are taken without a
// look at their header; inside another container the header must be there.

constexpr std::uint64_t kZsnesMinimumSize = kZsnesWorkRam + fieldmap::kBlockEnd;

Result<Found> LocateZsnes(const Extent& e) {
    if (e.size < kZsnesMinimumSize) {
        Error error(ErrorKind::TooShort);
        error.actualSize = e.size;
        error.requiredSize = kZsnesMinimumSize;
        std::array<std::uint8_t, kZsnesMagic.size()> head{};
        std::size_t done = 0;
        if (e.size >= head.size() && !e.data.Read(e.start, head, done) && done == head.size())
            error.noHeader = !StartsWith(head, kZsnesMagic);
        else
            error.noHeader = true;
        return error;
    }
    return InPlace(ContainerId::Zsnes, e.start + kZsnesWorkRam);
}

// ---- The table -------------------------------------------------------------

constexpr std::size_t kHeadLength = 32;  // enough for every header's magic

// The first bytes of a file, and its size.
struct Head {
    std::span<const std::uint8_t> bytes;
    std::uint64_t size;
    bool anyFile;  // as for Recognise
    bool Starts(std::string_view magic) const { return StartsWith(bytes, magic); }
};

using Locate = Result<Found> (*)(const Extent& e, std::string_view slot);
using Encoder = Result<std::vector<std::uint8_t>> (*)(const Found& found);

struct Entry {
    Description description;
    bool (*claims)(const Head& head);  // whether the file is this container's
    Locate locate;
    bool core;        // an emulator's own state, as RetroArch wraps it
    Encoder encode;   // for a container written whole: decoded into memory, encoded anew; else none
};

template <Result<Found> (*F)(const Extent&)>
Result<Found> Unslotted(const Extent& e, std::string_view) {
    return F(e);
}

// In order: the first that claims a file decides.
const std::array<Entry, 13> kEntries{{
    {{ContainerId::Gzip, "gzip", "gzip"}, [](const Head& h) { return h.Starts(kGzipMagic); }, Unslotted<LocateGzip>,
     false, EncodeGzip},
    {{ContainerId::Rzip, "rzip", "RetroArch rzip"}, [](const Head& h) { return h.Starts(kRzipMagic); },
     Unslotted<LocateRzip>, false, EncodeRzip},
    {{ContainerId::Snes9x, "snes9x", "Snes9x"}, [](const Head& h) { return h.Starts(kSnes9xMagic); },
     Unslotted<LocateSnes9x>, true, nullptr},
    {{ContainerId::Snes9xOld, "snes9x-1.43", "Snes9x 1.43"}, [](const Head& h) { return h.Starts(kSnes9xOldMagic); },
     Unslotted<LocateSnes9xOld>, true, nullptr},
    {{ContainerId::Bsnes, "bsnes", "bsnes"},
     [](const Head& h) { return h.Starts(kBsnesMagic) && h.bytes.size() >= 8 && Le32(h.bytes.data() + 4) == 27; },
     Unslotted<LocateBsnes>, true, nullptr},
    // Every other "BST1": bsnes v115, or what it is not.
    {{ContainerId::Bsnes115, "bsnes115", "bsnes 115"}, [](const Head& h) { return h.Starts(kBsnesMagic); },
     Unslotted<LocateBsnes115>, true, nullptr},
    {{ContainerId::BsnesSlot, "bst", "bsnes slot"}, [](const Head& h) { return h.Starts(kBsnesSlotMagic); },
     Unslotted<LocateBsnesSlot>, false, EncodeBsnesSlot},
    {{ContainerId::BsnesArchive, "bsz", "bsnes slots archive"}, [](const Head& h) { return h.Starts(kZipMagic); },
     LocateBsnesArchive, false, EncodeBsnesArchive},
    {{ContainerId::Mesen2, "mesen2", "Mesen2"}, [](const Head& h) { return IsMesen2(h.bytes); }, Unslotted<LocateMesen2>,
     false, EncodeMesen2},
    {{ContainerId::MesenS, "mesen-s", "Mesen-S"}, [](const Head& h) { return h.Starts(kMssMagic); },
     Unslotted<LocateMesenS>, true, nullptr},
    {{ContainerId::RetroArch, "retroarch", "RetroArch"}, [](const Head& h) { return h.Starts(kRetroArchMagic); },
     Unslotted<LocateRetroArch>, false, nullptr},
    // No header: its exact length, where no ZSNES header says otherwise.
    {{ContainerId::Snes9x2005, "snes9x2005", "snes9x2005"},
     [](const Head& h) { return IsSnes9x2005(h.size) && !h.Starts(kZsnesMagic); }, Unslotted<LocateSnes9x2005>, true,
     nullptr},
    {{ContainerId::Zsnes, "zsnes", "ZSNES"}, [](const Head& h) { return h.anyFile || h.Starts(kZsnesMagic); },
     Unslotted<LocateZsnes>, false, nullptr},
}};

const std::array<Description, kEntries.size()> kDescriptions = [] {
    std::array<Description, kEntries.size()> out{};
    for (std::size_t k = 0; k < kEntries.size(); ++k) out[k] = kEntries[k].description;
    return out;
}();

const Entry& EntryOf(ContainerId id) {
    for (const Entry& e : kEntries)
        if (e.description.id == id) return e;
    return kEntries.back();
}

// Files of other kinds, by their first bytes: never taken for a ZSNES state.
struct ForeignEntry {
    Foreign kind;
    std::string_view magic;
    std::string_view name;  // as a person reads it
};
constexpr ForeignEntry kForeign[] = {
    {Foreign::Ares, {}, "an ares state"},
    {Foreign::Zip, kZipEmptyMagic, "a ZIP archive"},
    {Foreign::Zip, kZipMagic, "a ZIP archive"},
    {Foreign::Zstandard, {"\x28\xB5\x2F\xFD", 4}, "a Zstandard file"},
    {Foreign::Xz, {"\xFD" "7zXZ\x00", 6}, "an xz file"},
    {Foreign::Bzip2, "BZh", "a bzip2 file"},
    {Foreign::SevenZip, {"7z\xBC\xAF\x27\x1C", 6}, "a 7z archive"},
    {Foreign::Png, {"\x89PNG\r\n\x1A\n", 8}, "a PNG image"},
    {Foreign::Jpeg, {"\xFF\xD8\xFF", 3}, "a JPEG image"},
    {Foreign::Pdf, "%PDF-", "a PDF document"},
    {Foreign::Elf, {"\x7F" "ELF", 4}, "a program (ELF)"},
    {Foreign::Sqlite, {"SQLite format 3\x00", 16}, "an SQLite database"},
};

bool MayHold(Allowed allowed, const Entry& entry) {
    switch (allowed) {
        case Allowed::Any: return true;
        case Allowed::Uncompressed: return !entry.encode;
        case Allowed::Cores: return entry.core;
    }
    return false;
}

}  // namespace

namespace parts {

Result<Found> LocateFirst(const Extent& e, bool anyFile, Allowed allowed, ContainerId outer, std::string_view slot) {
    // The first bytes of the extent, as many as there are up to kHeadLength.
    std::array<std::uint8_t, kHeadLength> bytes;
    std::size_t done = 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kHeadLength, e.size));
    if (auto ec = e.data.Read(e.start, std::span(bytes).first(wanted), done))
        return Error(ErrorKind::ReadFailed, {}, ec);
    const Head head{std::span<const std::uint8_t>(bytes.data(), done), e.size, anyFile};
    for (const Entry& entry : kEntries) {
        if (!MayHold(allowed, entry) || !entry.claims(head)) continue;
        // A file no header names is taken by its size, or as a ZSNES
        // state, unless it plainly is another kind of file.
        const bool headerless = entry.description.id == ContainerId::Snes9x2005 ||
                                (entry.description.id == ContainerId::Zsnes && !head.Starts(kZsnesMagic));
        if (headerless)
            for (const ForeignEntry& foreign : kForeign)
                if (!foreign.magic.empty() && head.Starts(foreign.magic)) return NotAState(foreign.kind);
        return entry.locate(e, slot);
    }
    return Bad(outer, FormatProblem::UnknownCore);
}

}  // namespace parts

ContainerId CoreOf(const Format& format) { return format.layers.empty() ? ContainerId::Zsnes : format.layers.back(); }

bool Compressed(const Format& format) { return !format.layers.empty() && EntryOf(format.layers.front()).encode; }

Result<Found> Recognise(const ByteSource& data, bool anyFile, std::string_view slot) {
    auto found = LocateFirst(Extent{data, 0, data.Size()}, anyFile, Allowed::Any, ContainerId::Zsnes, slot);
    // A slot named for a file that has none.
    if (found.ok() && !slot.empty() && found.value().format.slot.empty()) {
        Error error(ErrorKind::NoSuchSlot);
        error.block = std::string(slot);
        return error;
    }
    return found;
}

Result<std::vector<std::uint8_t>> Encode(const Found& found) {
    const Encoder encode = found.format.layers.empty() ? nullptr : EntryOf(found.format.layers.front()).encode;
    if (!encode) return Error(ErrorKind::WriteFailed, {}, std::make_error_code(std::errc::operation_not_supported));
    return encode(found);
}

std::span<const Description> Table() { return kDescriptions; }

const Description& Describe(ContainerId id) { return EntryOf(id).description; }

std::string_view LooksLike(Foreign kind) {
    for (const ForeignEntry& foreign : kForeign)
        if (foreign.kind == kind) return foreign.name;
    return "another kind of file";
}

}  // namespace container
}  // namespace vantrel
