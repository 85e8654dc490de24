// bsnes's archive of one game's slots (.bsz): a ZIP of stored .bst
// entries, read and written through minizip (zlib's own ZIP code), the one
// place that calls it, on the archive held in memory. A save writes the
// archive anew: the slot that was opened stored again, every other entry
// copied as it is stored, its data, times, extra fields and comments.
#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <algorithm>
#include <cstring>

#include "Parts.h"

namespace vantrel::container::parts {
namespace {

constexpr auto kId = ContainerId::BsnesArchive;
constexpr std::string_view kSlotSuffix = ".bst";
constexpr std::size_t kLongestName = 4096;
constexpr std::size_t kCopyStep = 64 * 1024;

// ---- The archive in memory, as minizip's file functions see it -------------

struct Memory {
    std::span<const std::uint8_t> in;  // what is read
    std::vector<std::uint8_t>* out;    // what is written, where it is
    std::uint64_t at = 0;
    std::uint64_t Size() const { return out ? out->size() : in.size(); }
};

voidpf OpenMemory(voidpf opaque, const void*, int) { return opaque; }

uLong ReadMemory(voidpf, voidpf stream, void* buffer, uLong size) {
    auto& m = *static_cast<Memory*>(stream);
    const std::uint64_t n = m.at >= m.in.size() ? 0 : std::min<std::uint64_t>(size, m.in.size() - m.at);
    if (n) std::memcpy(buffer, m.in.data() + m.at, static_cast<std::size_t>(n));
    m.at += n;
    return static_cast<uLong>(n);
}

uLong WriteMemory(voidpf, voidpf stream, const void* buffer, uLong size) {
    auto& m = *static_cast<Memory*>(stream);
    if (!m.out) return 0;
    const auto end = static_cast<std::size_t>(m.at + size);
    if (end > m.out->size()) m.out->resize(end);
    if (size) std::memcpy(m.out->data() + m.at, buffer, size);
    m.at = end;
    return size;
}

ZPOS64_T TellMemory(voidpf, voidpf stream) { return static_cast<Memory*>(stream)->at; }

long SeekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto& m = *static_cast<Memory*>(stream);
    const std::uint64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR ? m.at : origin == ZLIB_FILEFUNC_SEEK_END ? m.Size() : 0;
    if (offset > std::uint64_t{kLargestInside} * 2 || base + offset > m.Size() + (m.out ? kLargestInside : 0)) return -1;
    m.at = base + offset;
    return 0;
}

int CloseMemory(voidpf, voidpf) { return 0; }
int MemoryError(voidpf, voidpf) { return 0; }

zlib_filefunc64_def Functions(Memory& memory) {
    zlib_filefunc64_def f{};
    f.zopen64_file = OpenMemory;
    f.zread_file = ReadMemory;
    f.zwrite_file = WriteMemory;
    f.ztell64_file = TellMemory;
    f.zseek64_file = SeekMemory;
    f.zclose_file = CloseMemory;
    f.zerror_file = MemoryError;
    f.opaque = &memory;
    return f;
}

struct CloseReader {
    void operator()(unzFile file) const { unzClose(file); }
};
using Reader = std::unique_ptr<std::remove_pointer_t<unzFile>, CloseReader>;

// The archive in `bytes`, which must outlive it; none when it has no
// directory at its end.
Reader OpenReader(Memory& memory) {
    zlib_filefunc64_def functions = Functions(memory);
    return Reader(unzOpen2_64("archive", &functions));
}

// Whether the archive ends with its whole end-of-directory record and the
// comment it names: a file cut short may still let minizip find the record.
bool EndsWhole(unzFile reader, std::span<const std::uint8_t> bytes) {
    constexpr std::size_t kEndRecord = 22;
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(reader, &global) != UNZ_OK || bytes.size() < kEndRecord + global.size_comment) return false;
    const std::size_t at = bytes.size() - kEndRecord - global.size_comment;
    return StartsWith(bytes.subspan(at), kZipEmptyMagic) &&
           (bytes[at + 20] | bytes[at + 21] << 8) == static_cast<int>(global.size_comment);
}

// ---- Entries ----------------------------------------------------------------

struct EntryInfo {
    unz_file_info64 info{};
    std::string name;
    std::vector<char> extra;  // the central directory's extra field
    std::string comment;
};

std::optional<EntryInfo> Current(unzFile reader) {
    EntryInfo entry;
    if (unzGetCurrentFileInfo64(reader, &entry.info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) return std::nullopt;
    if (entry.info.size_filename > kLongestName) return std::nullopt;
    entry.name.resize(entry.info.size_filename);
    entry.extra.resize(entry.info.size_file_extra);
    entry.comment.resize(entry.info.size_file_comment);
    if (unzGetCurrentFileInfo64(reader, &entry.info, entry.name.data(), static_cast<uLong>(entry.name.size()),
                                entry.extra.data(), static_cast<uLong>(entry.extra.size()), entry.comment.data(),
                                static_cast<uLong>(entry.comment.size())) != UNZ_OK)
        return std::nullopt;
    return entry;
}

// Walks the entries in their order; false from `visit` stops the walk.
template <class Visit>
std::optional<Error> EachEntry(unzFile reader, Visit visit) {
    for (int step = unzGoToFirstFile(reader); step != UNZ_END_OF_LIST_OF_FILE; step = unzGoToNextFile(reader)) {
        if (step != UNZ_OK) return Bad(kId, FormatProblem::DamagedStream);
        auto entry = Current(reader);
        if (!entry) return Bad(kId, FormatProblem::DamagedStream);
        if (auto error = visit(*entry)) return error;
    }
    return std::nullopt;
}

bool IsSlot(std::string_view name) {
    return name.size() > kSlotSuffix.size() && name.substr(name.size() - kSlotSuffix.size()) == kSlotSuffix;
}

// The current entry's bytes, checked against its CRC-32.
Result<std::vector<std::uint8_t>> ReadEntry(unzFile reader, const EntryInfo& entry) {
    if (entry.info.compression_method != 0 && entry.info.compression_method != Z_DEFLATED)
        return BadNumber(kId, FormatProblem::UnknownMethod, entry.info.compression_method);
    if (entry.info.uncompressed_size > kLargestInside)
        return Bad(kId, FormatProblem::TooLarge, {}, entry.info.uncompressed_size, kLargestInside);
    if (unzOpenCurrentFile(reader) != UNZ_OK) return Bad(kId, FormatProblem::DamagedStream);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(entry.info.uncompressed_size) + 1);
    std::size_t have = 0;
    int got = 0;
    while (have < bytes.size() &&
           (got = unzReadCurrentFile(reader, bytes.data() + have, static_cast<unsigned>(std::min(bytes.size() - have, kCopyStep)))) > 0)
        have += static_cast<std::size_t>(got);
    const int closed = unzCloseCurrentFile(reader);
    if (got < 0) return Bad(kId, FormatProblem::DamagedStream);
    if (have != entry.info.uncompressed_size)
        return Bad(kId, FormatProblem::TotalSizeWrong, {}, have, entry.info.uncompressed_size);
    if (closed == UNZ_CRCERROR) return Bad(kId, FormatProblem::BadChecksum);
    if (closed != UNZ_OK) return Bad(kId, FormatProblem::DamagedStream);
    bytes.resize(have);
    return bytes;
}

// Whether the reader's current entry can be read as it is stored, its
// local header and data whole: what a save copies of it.
bool ReadsAsStored(unzFile reader) {
    int method = 0, level = 0;
    if (unzOpenCurrentFile2(reader, &method, &level, 1) != UNZ_OK) return false;
    std::vector<std::uint8_t> step(kCopyStep);
    int got = 0;
    while ((got = unzReadCurrentFile(reader, step.data(), static_cast<unsigned>(step.size()))) > 0) {
    }
    unzCloseCurrentFile(reader);
    return got == 0;
}

// An entry of the new archive, as `entry` was: its time, attributes, extra
// fields and comment, the flags of its own that minizip keeps (encrypted,
// UTF-8 name).
bool OpenInWriter(zipFile writer, const EntryInfo& entry, std::span<const char> localExtra, int method, int level,
                  bool raw) {
    zip_fileinfo info{};
    info.dosDate = entry.info.dosDate;
    info.internal_fa = entry.info.internal_fa;
    info.external_fa = entry.info.external_fa;
    const bool large = entry.info.uncompressed_size >= 0xFFFFFFFFu || entry.info.compressed_size >= 0xFFFFFFFFu;
    return zipOpenNewFileInZip4_64(writer, entry.name.c_str(), &info, localExtra.data(),
                                   static_cast<uInt>(localExtra.size()), entry.extra.data(),
                                   static_cast<uInt>(entry.extra.size()),
                                   entry.comment.empty() ? nullptr : entry.comment.c_str(), method, level, raw ? 1 : 0,
                                   -MAX_WBITS, 8, Z_DEFAULT_STRATEGY, nullptr, 0, entry.info.version,
                                   entry.info.flag & (0x0001 | 0x0800), large ? 1 : 0) == ZIP_OK;
}

// Copies the reader's current entry into the writer as it is stored.
bool CopyStored(unzFile reader, zipFile writer, const EntryInfo& entry) {
    int method = 0, level = 0;
    if (unzOpenCurrentFile2(reader, &method, &level, 1) != UNZ_OK) return false;
    const int extraSize = unzGetLocalExtrafield(reader, nullptr, 0);
    std::vector<char> localExtra(static_cast<std::size_t>(std::max(extraSize, 0)));
    bool ok = extraSize >= 0 &&
              (localExtra.empty() ||
               unzGetLocalExtrafield(reader, localExtra.data(), static_cast<unsigned>(localExtra.size())) == extraSize) &&
              OpenInWriter(writer, entry, localExtra, method, level, true);
    std::vector<std::uint8_t> step(kCopyStep);
    int got = 0;
    while (ok && (got = unzReadCurrentFile(reader, step.data(), static_cast<unsigned>(step.size()))) > 0)
        ok = zipWriteInFileInZip(writer, step.data(), static_cast<unsigned>(got)) == ZIP_OK;
    ok = ok && got == 0 && zipCloseFileInZipRaw64(writer, entry.info.uncompressed_size, entry.info.crc) == ZIP_OK;
    unzCloseCurrentFile(reader);
    return ok;
}

}  // namespace

Result<Found> LocateBsnesArchive(const Extent& e, std::string_view slot) {
    auto whole = ReadWhole(e, kId);
    if (!whole.ok()) return whole.error();
    Memory memory{whole.value(), nullptr};
    const Reader reader = OpenReader(memory);
    if (!reader || !EndsWhole(reader.get(), whole.value())) return Bad(kId, FormatProblem::TruncatedStream);

    std::vector<std::string> slots;
    std::optional<EntryInfo> chosen;
    std::optional<unz64_file_pos> chosenAt;
    // Every entry must read as it is stored, as a save copies it: a damaged
    // one is found now, not when a save would stop on it.
    const auto failed = EachEntry(reader.get(), [&](const EntryInfo& entry) -> std::optional<Error> {
        if (!ReadsAsStored(reader.get())) return Bad(kId, FormatProblem::DamagedStream);
        if (!IsSlot(entry.name)) return std::nullopt;
        slots.push_back(entry.name);
        if (entry.name == slot || (slot.empty() && !chosen)) {
            chosen = entry;
            chosenAt.emplace();
            if (unzGetFilePos64(reader.get(), &*chosenAt) != UNZ_OK) return Bad(kId, FormatProblem::DamagedStream);
        }
        return std::nullopt;
    });
    if (failed) return *failed;
    if (slots.empty()) return NotAState(Foreign::Zip);
    if (!chosen || (slot.empty() && slots.size() > 1)) {
        Error error(slot.empty() ? ErrorKind::SlotNeeded : ErrorKind::NoSuchSlot);
        error.block = std::string(slot);
        error.slotNames = std::move(slots);
        return error;
    }

    if (unzGoToFilePos64(reader.get(), &*chosenAt) != UNZ_OK) return Bad(kId, FormatProblem::DamagedStream);
    auto bytes = ReadEntry(reader.get(), *chosen);
    if (!bytes.ok()) return bytes.error();
    auto found = DecodeBsnesSlot(bytes.value(), kId);
    if (!found.ok()) return found;
    Found& f = found.value();
    f.format.layers.insert(f.format.layers.begin(), kId);
    f.format.slot = chosen->name;
    f.frame.archive = std::move(whole.value());
    return found;
}

Result<std::vector<std::uint8_t>> EncodeBsnesArchive(const Found& found) {
    const std::vector<std::uint8_t> slotFile = EncodeSlotFile(found.inside, found.frame);
    Memory in{found.frame.archive, nullptr};
    const Reader reader = OpenReader(in);
    if (!reader) return Bad(kId, FormatProblem::TruncatedStream);
    unz_global_info64 global{};
    if (unzGetGlobalInfo64(reader.get(), &global) != UNZ_OK) return Bad(kId, FormatProblem::DamagedStream);
    std::string comment(global.size_comment, '\0');
    if (!comment.empty() &&
        unzGetGlobalComment(reader.get(), comment.data(), static_cast<uLong>(comment.size() + 1)) < 0)
        return Bad(kId, FormatProblem::DamagedStream);

    std::vector<std::uint8_t> out;
    out.reserve(found.frame.archive.size() + slotFile.size());
    Memory written{{}, &out};
    zlib_filefunc64_def functions = Functions(written);
    zipFile writer = zipOpen2_64("archive", APPEND_STATUS_CREATE, nullptr, &functions);
    if (!writer) return NoMemory(ErrorKind::WriteFailed);
    bool placed = false;
    const auto failed = EachEntry(reader.get(), [&](const EntryInfo& entry) -> std::optional<Error> {
        if (entry.name == found.format.slot && !placed) {
            // Stored, as bsnes stores its slots.
            placed = OpenInWriter(writer, entry, {}, 0, 0, false) &&
                     zipWriteInFileInZip(writer, slotFile.data(), static_cast<unsigned>(slotFile.size())) == ZIP_OK &&
                     zipCloseFileInZip(writer) == ZIP_OK;
            return placed ? std::nullopt : std::optional<Error>(NoMemory(ErrorKind::WriteFailed));
        }
        if (!CopyStored(reader.get(), writer, entry)) return Bad(kId, FormatProblem::DamagedStream);
        return std::nullopt;
    });
    const bool closed = zipClose(writer, comment.empty() ? nullptr : comment.c_str()) == ZIP_OK;
    if (failed) return *failed;
    if (!placed) return Bad(kId, FormatProblem::MissingBlock, found.format.slot);
    if (!closed) return NoMemory(ErrorKind::WriteFailed);
    return out;
}

}  // namespace vantrel::container::parts
