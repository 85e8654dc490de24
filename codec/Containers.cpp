#include "Containers.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "Compression.h"
#include "FieldMap.h"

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

// A stretch of a source: a state inside a wrapper lies in one.
struct Extent {
    const ByteSource& data;
    std::uint64_t start;
    std::uint64_t size;
};

Error Bad(ContainerId id, FormatProblem problem, std::string block = {}, std::uint64_t actual = 0,
          std::uint64_t required = 0) {
    Error error(ErrorKind::BadFormat);
    error.format = id;
    error.problem = problem;
    error.block = std::move(block);
    error.actualSize = actual;
    error.requiredSize = required;
    return error;
}

// Reads exactly out.size() bytes at `at` of the extent: nullopt when they
// were all there, false-y results as an Error (a short read is the
// format's `shortProblem`).
std::optional<Error> ReadExactly(const Extent& e, std::uint64_t at, std::span<std::uint8_t> out, ContainerId id,
                                 FormatProblem shortProblem, const std::string& block = {}) {
    if (at > e.size || e.size - at < out.size()) return Bad(id, shortProblem, block);
    std::size_t done = 0;
    if (auto ec = e.data.Read(e.start + at, out, done)) return Error(ErrorKind::ReadFailed, {}, ec);
    if (done < out.size()) return Bad(id, shortProblem, block);
    return std::nullopt;
}

std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint64_t Le64(const std::uint8_t* p) { return Le32(p) | std::uint64_t{Le32(p + 4)} << 32; }
std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}

bool StartsWith(std::span<const std::uint8_t> head, std::string_view magic) {
    return head.size() >= magic.size() && std::equal(magic.begin(), magic.end(), head.begin(),
                                                     [](char m, std::uint8_t b) { return static_cast<std::uint8_t>(m) == b; });
}

void PutLe(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}

bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }

std::string Name(const std::uint8_t* p, std::size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// Block names seen so far, to refuse a second block of one name.
class SeenBlocks {
public:
    bool Add(const std::string& name) {
        if (std::find(names_.begin(), names_.end(), name) != names_.end()) return false;
        names_.push_back(name);
        return true;
    }

private:
    std::vector<std::string> names_;
};

// A state read and written in place, its work RAM at `workRam`.
Found InPlace(ContainerId id, std::uint64_t workRam) {
    Found found;
    found.format = {{id}, workRam};
    return found;
}

// Which entries of the table a container may hold.
enum class Allowed {
    Any,           // a file as it is
    Uncompressed,  // inside a compressed layer: one layer of compression is all a file has
    Cores,         // inside RetroArch: an emulator's own state
};

Result<Found> LocateFirst(const Extent& e, bool anyFile, Allowed allowed, ContainerId outer);

// ---- Compressed layers -----------------------------------------------------
// Read whole, decompressed into memory, and what is inside must have a
// known header.

// The whole of a compressed file; one larger than any compressed state
// is refused unread.
Result<std::vector<std::uint8_t>> ReadWhole(const Extent& e, ContainerId id) {
    if (e.size > kLargestInside) return Bad(id, FormatProblem::TooLarge, {}, e.size, kLargestInside);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(e.size));
    if (auto error = ReadExactly(e, 0, bytes, id, FormatProblem::TruncatedStream)) return *error;
    return bytes;
}

std::optional<Error> InflateProblem(ContainerId id, compression::Inflated result) {
    switch (result) {
        case compression::Inflated::Done: return std::nullopt;
        case compression::Inflated::Truncated: return Bad(id, FormatProblem::TruncatedStream);
        case compression::Inflated::Damaged: return Bad(id, FormatProblem::DamagedStream);
        case compression::Inflated::TooLarge: return Bad(id, FormatProblem::TooLarge, {}, 0, kLargestInside);
        case compression::Inflated::NoMemory: break;
    }
    return Error(ErrorKind::ReadFailed, {}, std::make_error_code(std::errc::not_enough_memory));
}

// What the decompressed data holds, with the compressed layer first.
Result<Found> Holding(ContainerId id, std::vector<std::uint8_t> inside, Frame frame) {
    const MemorySource source(inside);
    auto found = LocateFirst(Extent{source, 0, inside.size()}, false, Allowed::Uncompressed, id);
    if (!found.ok()) return found;
    Found& f = found.value();
    f.format.layers.insert(f.format.layers.begin(), id);
    f.inside = std::move(inside);
    f.frame = std::move(frame);
    return found;
}

// ---- gzip ------------------------------------------------------------------
// 1F 8B, method 8 (deflate), flags, time, extra flags, system; the extra
// field, name, comment and header CRC the flags name; a raw deflate
// stream; its CRC-32 and its length modulo 2^32. Snes9x writes it through
// zlib's gzopen.

constexpr std::string_view kGzipMagic = "\x1F\x8B\x08";
constexpr std::size_t kGzipHeader = 10;
constexpr std::size_t kGzipTrailer = 8;
constexpr std::uint8_t kGzipHeaderCrc = 0x02, kGzipExtra = 0x04, kGzipName = 0x08, kGzipComment = 0x10,
                       kGzipReserved = 0xE0;

// The length of the header, with the fields its flags name.
Result<std::size_t> GzipHeaderLength(std::span<const std::uint8_t> b) {
    constexpr auto id = ContainerId::Gzip;
    if (b.size() < kGzipHeader) return Bad(id, FormatProblem::TruncatedHeader);
    const std::uint8_t flags = b[3];
    if (flags & kGzipReserved) return Bad(id, FormatProblem::BadHeader);
    std::size_t at = kGzipHeader;
    if (flags & kGzipExtra) {
        if (b.size() - at < 2) return Bad(id, FormatProblem::TruncatedHeader);
        at += 2 + (b[at] | std::size_t{b[at + 1]} << 8);
        if (at > b.size()) return Bad(id, FormatProblem::TruncatedHeader);
    }
    for (const std::uint8_t text : {kGzipName, kGzipComment}) {
        if (!(flags & text)) continue;
        const auto end = std::find(b.begin() + static_cast<std::ptrdiff_t>(at), b.end(), 0);
        if (end == b.end()) return Bad(id, FormatProblem::TruncatedHeader);
        at = static_cast<std::size_t>(end - b.begin()) + 1;
    }
    if (flags & kGzipHeaderCrc) {
        if (b.size() - at < 2) return Bad(id, FormatProblem::TruncatedHeader);
        const std::uint32_t stated = b[at] | std::uint32_t{b[at + 1]} << 8;
        if ((compression::Crc32(b.first(at)) & 0xFFFF) != stated) return Bad(id, FormatProblem::BadChecksum);
        at += 2;
    }
    return at;
}

Result<Found> LocateGzip(const Extent& e) {
    constexpr auto id = ContainerId::Gzip;
    auto whole = ReadWhole(e, id);
    if (!whole.ok()) return whole.error();
    const std::span<const std::uint8_t> file = whole.value();
    const auto header = GzipHeaderLength(file);
    if (!header.ok()) return header.error();
    const std::size_t at = header.value();

    // The length the trailer states sizes the output at once, where it
    // is within the limit.
    const std::uint32_t stated = file.size() >= at + kGzipTrailer ? Le32(file.data() + file.size() - 4) : 0;
    std::vector<std::uint8_t> inside;
    std::size_t used = 0;
    const auto inflated = compression::InflateRaw(file.subspan(at), kLargestInside, inside, used,
                                                  stated <= kLargestInside ? stated : 0);
    if (auto error = InflateProblem(id, inflated)) return *error;
    const std::size_t end = at + used;
    if (file.size() - end < kGzipTrailer) return Bad(id, FormatProblem::TruncatedStream);
    if (file.size() - end > kGzipTrailer) return Bad(id, FormatProblem::DamagedStream);  // more after the end
    if (Le32(file.data() + end) != compression::Crc32(inside)) return Bad(id, FormatProblem::BadChecksum);
    const std::uint32_t length = Le32(file.data() + end + 4);
    if (length != static_cast<std::uint32_t>(inside.size()))
        return Bad(id, FormatProblem::TotalSizeWrong, {}, inside.size(), length);
    return Holding(id, std::move(inside), Frame{{file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at)}, 0});
}

// ---- rzip (RetroArch) ------------------------------------------------------
// "#RZIPv", version 1, "#"; the chunk size (u32) and the total size after
// decompression (u64), little-endian; then chunks, each a u32 length and a
// zlib stream that inflates to the chunk size, the last to what is left.

constexpr std::string_view kRzipMagic{"#RZIPv\x01#", 8};
constexpr std::size_t kRzipHeader = 20;
constexpr std::size_t kZlibHeader = 2;
constexpr std::size_t kZlibTrailer = 4;

// A zlib stream's two header bytes: deflate with a window of at most
// 32 KiB, a check that holds, and no preset dictionary.
bool ZlibHeader(std::uint8_t cmf, std::uint8_t flg) {
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0 && !(flg & 0x20);
}

Result<Found> LocateRzip(const Extent& e) {
    constexpr auto id = ContainerId::Rzip;
    auto whole = ReadWhole(e, id);
    if (!whole.ok()) return whole.error();
    const std::span<const std::uint8_t> file = whole.value();
    if (file.size() < kRzipHeader) return Bad(id, FormatProblem::TruncatedHeader);
    const std::uint32_t chunkSize = Le32(file.data() + 8);
    const std::uint64_t total = Le64(file.data() + 12);
    if (chunkSize == 0) return Bad(id, FormatProblem::BadHeader);
    if (total > kLargestInside) return Bad(id, FormatProblem::TooLarge, {}, total, kLargestInside);

    std::vector<std::uint8_t> inside;
    inside.reserve(static_cast<std::size_t>(total));
    for (std::size_t at = kRzipHeader; at < file.size();) {
        if (file.size() - at < 4) return Bad(id, FormatProblem::TruncatedStream);
        const std::uint32_t length = Le32(file.data() + at);
        at += 4;
        // A chunk that runs past the end is cut short; one that the stream
        // inside does not fill exactly states the wrong length.
        const bool past = length > file.size() - at;
        const FormatProblem wrongEnd = past ? FormatProblem::TruncatedStream : FormatProblem::ChunkLengthWrong;
        const auto chunk = file.subspan(at, past ? file.size() - at : length);
        if (chunk.size() < kZlibHeader) return Bad(id, wrongEnd);
        if (!ZlibHeader(chunk[0], chunk[1])) return Bad(id, FormatProblem::DamagedStream);

        const std::size_t before = inside.size();
        const auto limit = static_cast<std::size_t>(std::min<std::uint64_t>(kLargestInside, before + std::uint64_t{chunkSize}));
        const auto expected = static_cast<std::size_t>(
            total > before ? before + std::min<std::uint64_t>(chunkSize, total - before) : 0);
        std::size_t used = 0;
        const auto inflated = compression::InflateRaw(chunk.subspan(kZlibHeader), limit, inside, used, expected);
        if (inflated == compression::Inflated::Truncated) return Bad(id, wrongEnd);
        if (inflated == compression::Inflated::TooLarge && limit < kLargestInside)
            return Bad(id, FormatProblem::ChunkLengthWrong);  // more than the chunk size
        if (auto error = InflateProblem(id, inflated)) return *error;
        const std::size_t end = kZlibHeader + used + kZlibTrailer;
        if (end > chunk.size()) return Bad(id, wrongEnd);
        if (end < length) return Bad(id, FormatProblem::ChunkLengthWrong);
        const auto made = std::span<const std::uint8_t>(inside).subspan(before);
        if (Be32(chunk.data() + kZlibHeader + used) != compression::Adler32(made))
            return Bad(id, FormatProblem::BadChecksum);
        at += length;
        // Every chunk but the last holds the chunk size.
        if (made.size() != chunkSize && at < file.size()) return Bad(id, FormatProblem::ChunkLengthWrong);
    }
    if (inside.size() != total) return Bad(id, FormatProblem::TotalSizeWrong, {}, inside.size(), total);
    return Holding(id, std::move(inside), Frame{{file.begin(), file.begin() + kRzipHeader}, chunkSize});
}

// ---- Snes9x ----------------------------------------------------------------
// "#!s9xsnp:" and four version digits and a line feed, then blocks: a
// three-letter name, ':', the length in six digits (or "--" and a
// big-endian u32), ':', the data. Work RAM is the data of block "RAM".

constexpr std::string_view kSnes9xMagic = "#!s9xsnp:";
constexpr std::size_t kSnes9xHeader = 14;
constexpr std::size_t kSnes9xBlockHeader = 11;

Result<Found> LocateSnes9x(const Extent& e) {
    constexpr auto id = ContainerId::Snes9x;
    std::array<std::uint8_t, kSnes9xHeader> header{};
    if (auto error = ReadExactly(e, 0, header, id, FormatProblem::TruncatedHeader)) return *error;
    if (!std::all_of(header.begin() + 9, header.begin() + 13, IsDigit) || header[13] != '\n')
        return Bad(id, FormatProblem::BadHeader);

    SeenBlocks seen;
    std::optional<std::uint64_t> ram;
    std::uint64_t ramLength = 0;
    std::uint64_t at = kSnes9xHeader;
    while (at < e.size) {
        std::array<std::uint8_t, kSnes9xBlockHeader> h{};
        if (e.size - at < h.size()) return Bad(id, FormatProblem::DamagedBlock, {}, at);
        if (auto error = ReadExactly(e, at, h, id, FormatProblem::DamagedBlock)) return *error;
        const bool named = std::all_of(h.begin(), h.begin() + 3, [](std::uint8_t c) {
            return (c >= 'A' && c <= 'Z') || IsDigit(c);
        });
        if (!named || h[3] != ':' || h[10] != ':') return Bad(id, FormatProblem::DamagedBlock, {}, at);
        const std::string name = Name(h.data(), 3);
        std::uint64_t length = 0;
        if (h[4] == '-' && h[5] == '-') {
            length = Be32(h.data() + 6);
        } else if (std::all_of(h.begin() + 4, h.begin() + 10, IsDigit)) {
            for (int k = 4; k < 10; ++k) length = length * 10 + (h[static_cast<std::size_t>(k)] - '0');
        } else {
            return Bad(id, FormatProblem::DamagedBlock, {}, at);
        }
        if (!seen.Add(name)) return Bad(id, FormatProblem::DuplicateBlock, name);
        if (length > e.size - at - h.size()) return Bad(id, FormatProblem::BlockPastEnd, name);
        if (name == "RAM") {
            ram = at + h.size();
            ramLength = length;
        }
        at += h.size() + length;
    }
    if (!ram) return Bad(id, FormatProblem::MissingBlock, "RAM");
    if (ramLength != kWorkRamSize) return Bad(id, FormatProblem::WrongWorkRamSize, "RAM", ramLength, kWorkRamSize);
    return InPlace(id, e.start + *ram);
}

// ---- bsnes-mercury (bsnes v094) --------------------------------------------
// "BST1", u32 version 27, the ROM's SHA-256 in hex, a description and a
// profile name; then the cartridge's SRAM (N bytes), the system's values
// (region, expansion port, CPU registers and frequency, counters) and the
// work RAM. The size is the profile's plus N.

constexpr std::string_view kBsnesMagic = "BST1";
constexpr std::uint32_t kBsnesVersion = 27;
constexpr std::size_t kBsnesHeader = 600;
constexpr std::size_t kBsnesProfileAt = 584;
constexpr std::size_t kBsnesProfileLength = 16;
constexpr std::uint64_t kBsnesSystemAt = 600;     // + N: region, expansion, ...
constexpr std::uint64_t kBsnesFrequencyAt = 53;   // from kBsnesSystemAt
constexpr std::uint64_t kBsnesWorkRamAt = 10915;  // + N
constexpr std::uint64_t kLargestSram = 512 * 1024;

struct BsnesProfile {
    std::string_view name;
    std::uint64_t size;  // of a state without SRAM
};
constexpr std::array<BsnesProfile, 3> kBsnesProfiles{{
    {"Accuracy", 289684}, {"Balanced", 375848}, {"Performance", 320941}}};

constexpr std::uint32_t kNtscFrequency = 21477272;
constexpr std::uint32_t kPalFrequency = 21281370;

// A cartridge's SRAM: none, or a power of two from 2 KiB on.
bool SramSize(std::uint64_t n) { return n == 0 || (n >= 2048 && n <= kLargestSram && (n & (n - 1)) == 0); }

Result<Found> LocateBsnes(const Extent& e) {
    constexpr auto id = ContainerId::Bsnes;
    std::array<std::uint8_t, kBsnesHeader> header{};
    if (auto error = ReadExactly(e, 0, header, id, FormatProblem::TruncatedHeader)) return *error;
    if (const std::uint32_t version = Le32(header.data() + 4); version != kBsnesVersion)
        return Bad(id, FormatProblem::UnknownVersion, {}, version);

    const auto* text = reinterpret_cast<const char*>(header.data() + kBsnesProfileAt);
    const std::string_view profile(text, strnlen(text, kBsnesProfileLength));
    const auto match = std::find_if(kBsnesProfiles.begin(), kBsnesProfiles.end(),
                                    [&](const BsnesProfile& p) { return p.name == profile; });
    if (match == kBsnesProfiles.end()) return Bad(id, FormatProblem::UnknownProfile, std::string(profile));

    // The profile's size and the SRAM's make up the file.
    if (e.size < match->size || !SramSize(e.size - match->size))
        return Bad(id, FormatProblem::WrongSize, std::string(profile), e.size, match->size);
    const std::uint64_t sram = e.size - match->size;

    std::array<std::uint8_t, kBsnesFrequencyAt + 4> system{};
    if (auto error = ReadExactly(e, kBsnesSystemAt + sram, system, id, FormatProblem::UnknownLayout)) return *error;
    const std::uint32_t region = Le32(system.data());
    const std::uint32_t expansion = Le32(system.data() + 4);
    const std::uint32_t frequency = Le32(system.data() + kBsnesFrequencyAt);
    if (region > 1 || expansion > 1 || frequency != (region == 0 ? kNtscFrequency : kPalFrequency))
        return Bad(id, FormatProblem::UnknownLayout, std::string(profile));
    return InPlace(id, e.start + kBsnesWorkRamAt + sram);
}

// ---- RetroArch -------------------------------------------------------------
// "RASTATE" and version 1, then blocks: a four-character id, a u32 size
// and the data padded to eight bytes; "MEM " holds the core's state, and
// "END " closes the list.

constexpr std::string_view kRetroArchMagic = "RASTATE";
constexpr std::size_t kRetroArchHeader = 8;
constexpr std::size_t kRetroArchBlockHeader = 8;

Result<Found> LocateCore(const Extent& e);

Result<Found> LocateRetroArch(const Extent& e) {
    constexpr auto id = ContainerId::RetroArch;
    std::array<std::uint8_t, kRetroArchHeader> header{};
    if (auto error = ReadExactly(e, 0, header, id, FormatProblem::TruncatedHeader)) return *error;
    if (header[7] != 1) return Bad(id, FormatProblem::UnknownVersion, {}, header[7]);

    SeenBlocks seen;
    std::optional<Extent> mem;
    for (std::uint64_t at = kRetroArchHeader; at < e.size;) {
        std::array<std::uint8_t, kRetroArchBlockHeader> h{};
        if (e.size - at < h.size()) return Bad(id, FormatProblem::DamagedBlock, {}, at);
        if (auto error = ReadExactly(e, at, h, id, FormatProblem::DamagedBlock)) return *error;
        if (!std::all_of(h.begin(), h.begin() + 4, [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; }))
            return Bad(id, FormatProblem::DamagedBlock, {}, at);
        const std::string name = Name(h.data(), 4);
        if (name == "END ") break;
        const std::uint64_t size = Le32(h.data() + 4);
        if (!seen.Add(name)) return Bad(id, FormatProblem::DuplicateBlock, name);
        if (size > e.size - at - h.size()) return Bad(id, FormatProblem::BlockPastEnd, name);
        if (name == "MEM ") mem.emplace(Extent{e.data, e.start + at + h.size(), size});
        at += h.size() + ((size + 7) & ~std::uint64_t{7});
    }
    if (!mem) return Bad(id, FormatProblem::MissingBlock, "MEM ");
    auto inner = LocateCore(*mem);
    if (!inner.ok()) return inner;
    inner.value().format.layers.insert(inner.value().format.layers.begin(), id);
    return inner;
}

// ---- ZSNES -----------------------------------------------------------------
// Flat, with the work RAM at 0xC13. The oldest files are taken without a
// look at their header; inside another container the header must be there.

constexpr std::string_view kZsnesMagic = "ZSNES Save State File";
constexpr std::uint64_t kZsnesMinimumSize = kZsnesWorkRam + fieldmap::kBlockEnd;

Result<Found> LocateZsnes(const Extent& e) {
    if (e.size < kZsnesMinimumSize) {
        Error error(ErrorKind::TooShort);
        error.actualSize = e.size;
        error.requiredSize = kZsnesMinimumSize;
        return error;
    }
    return InPlace(ContainerId::Zsnes, e.start + kZsnesWorkRam);
}

// ---- The table -------------------------------------------------------------

constexpr std::size_t kHeadLength = 32;  // enough for every header's magic

struct Entry {
    Description description;
    // Whether the first bytes are this container's; `anyFile` as for Recognise.
    bool (*claims)(std::span<const std::uint8_t> head, bool anyFile);
    Result<Found> (*locate)(const Extent& e);
    bool core;        // an emulator's own state, as RetroArch wraps it
    bool compressed;  // read whole and decompressed, written whole
};

// In order: the first that claims a file decides.
const std::array<Entry, 6> kEntries{{
    {{ContainerId::Gzip, "gzip", "gzip"},
     [](std::span<const std::uint8_t> head, bool) { return StartsWith(head, kGzipMagic); }, LocateGzip, false, true},
    {{ContainerId::Rzip, "rzip", "RetroArch rzip"},
     [](std::span<const std::uint8_t> head, bool) { return StartsWith(head, kRzipMagic); }, LocateRzip, false, true},
    {{ContainerId::Snes9x, "snes9x", "Snes9x"},
     [](std::span<const std::uint8_t> head, bool) { return StartsWith(head, kSnes9xMagic); }, LocateSnes9x, true, false},
    {{ContainerId::Bsnes, "bsnes", "bsnes"},
     [](std::span<const std::uint8_t> head, bool) { return StartsWith(head, kBsnesMagic); }, LocateBsnes, true, false},
    {{ContainerId::RetroArch, "retroarch", "RetroArch"},
     [](std::span<const std::uint8_t> head, bool) { return StartsWith(head, kRetroArchMagic); }, LocateRetroArch,
     false, false},
    {{ContainerId::Zsnes, "zsnes", "ZSNES"},
     [](std::span<const std::uint8_t> head, bool anyFile) { return anyFile || StartsWith(head, kZsnesMagic); },
     LocateZsnes, false, false},
}};

const std::array<Description, kEntries.size()> kDescriptions = [] {
    std::array<Description, kEntries.size()> out{};
    for (std::size_t k = 0; k < kEntries.size(); ++k) out[k] = kEntries[k].description;
    return out;
}();

bool Takes(Allowed allowed, const Entry& entry) {
    switch (allowed) {
        case Allowed::Any: return true;
        case Allowed::Uncompressed: return !entry.compressed;
        case Allowed::Cores: return entry.core;
    }
    return false;
}

Result<Found> LocateFirst(const Extent& e, bool anyFile, Allowed allowed, ContainerId outer) {
    // The first bytes of the extent, as many as there are up to kHeadLength.
    std::array<std::uint8_t, kHeadLength> bytes;
    std::size_t done = 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kHeadLength, e.size));
    if (auto ec = e.data.Read(e.start, std::span(bytes).first(wanted), done))
        return Error(ErrorKind::ReadFailed, {}, ec);
    const std::span<const std::uint8_t> head(bytes.data(), done);
    for (const Entry& entry : kEntries)
        if (Takes(allowed, entry) && entry.claims(head, anyFile)) return entry.locate(e);
    return Bad(outer, FormatProblem::UnknownCore);
}

Result<Found> LocateCore(const Extent& e) { return LocateFirst(e, false, Allowed::Cores, ContainerId::RetroArch); }

}  // namespace

ContainerId CoreOf(const Format& format) { return format.layers.empty() ? ContainerId::Zsnes : format.layers.back(); }

bool Compressed(const Format& format) {
    return !format.layers.empty() &&
           (format.layers.front() == ContainerId::Gzip || format.layers.front() == ContainerId::Rzip);
}

Result<Found> Recognise(const ByteSource& data, bool anyFile) {
    return LocateFirst(Extent{data, 0, data.Size()}, anyFile, Allowed::Any, ContainerId::Zsnes);
}

Result<std::vector<std::uint8_t>> Encode(const Found& found) {
    const std::vector<std::uint8_t>& inside = found.inside;
    std::vector<std::uint8_t> out = found.frame.header;
    bool deflated = true;
    if (found.format.layers.front() == ContainerId::Gzip) {
        deflated = compression::Deflate(inside, compression::Wrapper::Raw, out);
        PutLe(out, compression::Crc32(inside), 4);
        PutLe(out, inside.size(), 4);  // modulo 2^32
    } else {
        out.resize(kRzipMagic.size());  // then the sizes as they are now
        PutLe(out, found.frame.chunkSize, 4);
        PutLe(out, inside.size(), 8);
        for (std::size_t at = 0; at < inside.size() && deflated; at += found.frame.chunkSize) {
            const std::size_t lengthAt = out.size();
            out.resize(lengthAt + 4);
            const auto chunk = std::span(inside).subspan(at, std::min<std::size_t>(found.frame.chunkSize, inside.size() - at));
            deflated = compression::Deflate(chunk, compression::Wrapper::Zlib, out);
            const std::size_t length = out.size() - lengthAt - 4;
            for (int k = 0; k < 4; ++k) out[lengthAt + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(length >> (8 * k));
        }
    }
    if (!deflated) return Error(ErrorKind::WriteFailed, {}, std::make_error_code(std::errc::not_enough_memory));
    return out;
}

std::span<const Description> Table() { return kDescriptions; }

const Description& Describe(ContainerId id) {
    for (const Description& d : kDescriptions)
        if (d.id == id) return d;
    return kDescriptions.back();
}

}  // namespace container
}  // namespace vantrel
