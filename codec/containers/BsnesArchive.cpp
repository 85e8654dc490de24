// bsnes's archive of one game's slots (.bsz): a ZIP of stored .bst
// entries, read and written through libzip, the one place that calls it.
// A save writes one entry anew and keeps every other as it was.
#include <zip.h>

#include <algorithm>
#include <memory>

#include "Parts.h"

namespace vantrel::container::parts {
namespace {

constexpr auto kId = ContainerId::BsnesArchive;
constexpr std::string_view kSlotSuffix = ".bst";

struct CloseArchive {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct CloseEntry {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
struct FreeSource {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Archive = std::unique_ptr<zip_t, CloseArchive>;
using Entry = std::unique_ptr<zip_file_t, CloseEntry>;
using Source = std::unique_ptr<zip_source_t, FreeSource>;

// What libzip's error says about the archive.
Error ArchiveProblem(int code, ErrorKind io) {
    switch (code) {
        case ZIP_ER_MEMORY: return NoMemory(io);
        case ZIP_ER_CRC: return Bad(kId, FormatProblem::BadChecksum);
        case ZIP_ER_EOF:
        case ZIP_ER_NOZIP: return Bad(kId, FormatProblem::TruncatedStream);
        case ZIP_ER_COMPNOTSUPP:
        case ZIP_ER_ENCRNOTSUPP: return Bad(kId, FormatProblem::UnknownMethod);
        default: return Bad(kId, FormatProblem::DamagedStream);
    }
}

// The archive in `bytes`, which must outlive it; the source is the
// archive's once it opened.
Result<Archive> Open(std::span<const std::uint8_t> bytes, Source& source, int flags, ErrorKind io) {
    zip_error_t error;
    zip_error_init(&error);
    source.reset(zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error));
    if (!source) return ArchiveProblem(zip_error_code_zip(&error), io);
    Archive archive(zip_open_from_source(source.get(), flags, &error));
    if (!archive) {
        const int code = zip_error_code_zip(&error);
        zip_error_fini(&error);
        return ArchiveProblem(code, io);
    }
    zip_source_keep(source.get());  // taken by the archive: the caller's still, after it is gone
    zip_error_fini(&error);
    return archive;
}

bool IsSlot(std::string_view name) {
    return name.size() > kSlotSuffix.size() && name.substr(name.size() - kSlotSuffix.size()) == kSlotSuffix;
}

// The entry's bytes, checked against its CRC-32.
Result<std::vector<std::uint8_t>> ReadEntry(zip_t* archive, zip_uint64_t index) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE))
        return ArchiveProblem(zip_error_code_zip(zip_get_error(archive)), ErrorKind::ReadFailed);
    if (stat.size > kLargestInside) return Bad(kId, FormatProblem::TooLarge, {}, stat.size, kLargestInside);
    Entry entry(zip_fopen_index(archive, index, 0));
    if (!entry) return ArchiveProblem(zip_error_code_zip(zip_get_error(archive)), ErrorKind::ReadFailed);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stat.size));
    std::size_t have = 0;
    for (;;) {
        // One byte more than the entry says tells whether it holds more.
        std::uint8_t spare = 0;
        const bool full = have == bytes.size();
        const zip_int64_t got = zip_fread(entry.get(), full ? &spare : bytes.data() + have, full ? 1 : bytes.size() - have);
        if (got < 0) return ArchiveProblem(zip_error_code_zip(zip_file_get_error(entry.get())), ErrorKind::ReadFailed);
        if (got == 0) break;
        if (full) return Bad(kId, FormatProblem::TotalSizeWrong, {}, have + 1, have);
        have += static_cast<std::size_t>(got);
    }
    if (have != bytes.size()) return Bad(kId, FormatProblem::TotalSizeWrong, {}, have, bytes.size());
    return bytes;
}

}  // namespace

Result<Found> LocateBsnesArchive(const Extent& e, std::string_view slot) {
    auto whole = ReadWhole(e, kId);
    if (!whole.ok()) return whole.error();
    Source source;
    auto archive = Open(whole.value(), source, ZIP_RDONLY | ZIP_CHECKCONS, ErrorKind::ReadFailed);
    if (!archive.ok()) return archive.error();
    zip_t* zip = archive.value().get();

    std::vector<std::string> slots;
    std::optional<zip_uint64_t> chosen;
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t k = 0; k < count; ++k) {
        const char* name = zip_get_name(zip, static_cast<zip_uint64_t>(k), ZIP_FL_ENC_RAW);
        if (!name || !IsSlot(name)) continue;
        slots.emplace_back(name);
        if (slots.back() == slot) chosen = static_cast<zip_uint64_t>(k);
    }
    if (slots.empty()) return NotAState(Foreign::Zip);
    if (slot.empty() && slots.size() == 1) chosen = zip_name_locate(zip, slots.front().c_str(), ZIP_FL_ENC_RAW);
    if (!chosen) {
        Error error(slot.empty() ? ErrorKind::SlotNeeded : ErrorKind::NoSuchSlot);
        error.block = std::string(slot);
        error.slotNames = std::move(slots);
        return error;
    }

    auto bytes = ReadEntry(zip, *chosen);
    if (!bytes.ok()) return bytes.error();
    auto found = DecodeBsnesSlot(bytes.value(), kId);
    if (!found.ok()) return found;
    Found& f = found.value();
    f.format.layers.insert(f.format.layers.begin(), kId);
    f.format.slot = zip_get_name(zip, *chosen, ZIP_FL_ENC_RAW);
    archive.value().reset();
    f.frame.archive = std::move(whole.value());
    return found;
}

Result<std::vector<std::uint8_t>> EncodeBsnesArchive(const Found& found) {
    const std::vector<std::uint8_t> slotFile = EncodeSlotFile(found.inside, found.frame);
    Source source;
    auto opened = Open(found.frame.archive, source, 0, ErrorKind::WriteFailed);
    if (!opened.ok()) return opened.error();
    Archive archive = std::move(opened.value());
    zip_t* zip = archive.get();
    const zip_int64_t index = zip_name_locate(zip, found.format.slot.c_str(), ZIP_FL_ENC_RAW);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (index < 0 || zip_stat_index(zip, static_cast<zip_uint64_t>(index), 0, &stat) != 0)
        return Bad(kId, FormatProblem::MissingBlock, found.format.slot);
    const auto entry = static_cast<zip_uint64_t>(index);

    // The new slot file, stored as bsnes stores it, with the entry's time.
    zip_source_t* replacement = zip_source_buffer(zip, slotFile.data(), slotFile.size(), 0);
    if (!replacement) return NoMemory(ErrorKind::WriteFailed);
    if (zip_file_replace(zip, entry, replacement, 0) != 0) {
        zip_source_free(replacement);
        return ArchiveProblem(zip_error_code_zip(zip_get_error(zip)), ErrorKind::WriteFailed);
    }
    if (zip_set_file_compression(zip, entry, ZIP_CM_STORE, 0) != 0 ||
        ((stat.valid & ZIP_STAT_MTIME) && zip_file_set_mtime(zip, entry, stat.mtime, 0) != 0))
        return ArchiveProblem(zip_error_code_zip(zip_get_error(zip)), ErrorKind::WriteFailed);
    if (zip_close(zip) != 0) return ArchiveProblem(zip_error_code_zip(zip_get_error(zip)), ErrorKind::WriteFailed);
    (void)archive.release();  // closed: the archive is written into the source

    // What the source holds now is the new archive.
    zip_source_t* written = source.get();
    if (zip_source_open(written) != 0) return NoMemory(ErrorKind::WriteFailed);
    std::vector<std::uint8_t> out;
    if (zip_source_seek(written, 0, SEEK_END) == 0) {
        const zip_int64_t size = zip_source_tell(written);
        if (size >= 0 && zip_source_seek(written, 0, SEEK_SET) == 0) {
            out.resize(static_cast<std::size_t>(size));
            if (zip_source_read(written, out.data(), out.size()) != size) out.clear();
        }
    }
    zip_source_close(written);
    if (out.empty()) return NoMemory(ErrorKind::WriteFailed);
    return out;
}

}  // namespace vantrel::container::parts
