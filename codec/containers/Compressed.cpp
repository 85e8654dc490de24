// The compressed layers: gzip, as Snes9x writes its own slots, and
// RetroArch's rzip. Each is read whole, decompressed into memory, and
// must hold a state with a known header.
#include "Parts.h"

#include <algorithm>

namespace vantrel::container::parts {

// ---- gzip ------------------------------------------------------------------
// 1F 8B, method 8 (deflate), flags, time, extra flags, system; the extra
// field, name, comment and header CRC the flags name; a raw deflate
// stream; its CRC-32 and its length modulo 2^32. Snes9x writes it through
// zlib's gzopen.

constexpr std::size_t kGzipHeader = 10;
constexpr std::size_t kGzipTrailer = 8;
constexpr std::uint8_t kGzipHeaderCrc = 0x02, kGzipExtra = 0x04, kGzipName = 0x08, kGzipComment = 0x10,
                       kGzipReserved = 0xE0;

// The length of the header, with the fields its flags name.
namespace {

Result<std::size_t> GzipHeaderLength(std::span<const std::uint8_t> b) {
    constexpr auto id = ContainerId::Gzip;
    if (b.size() < kGzipHeader) return Bad(id, FormatProblem::TruncatedHeader);
    if (b[2] != 8) return BadNumber(id, FormatProblem::UnknownMethod, b[2]);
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

}  // namespace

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
    return LocateInside(id, std::move(inside), Frame{{file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at)}, {}, 0, {}},
                   Allowed::Uncompressed);
}

// ---- rzip (RetroArch) ------------------------------------------------------
// "#RZIPv", version 1, "#"; the chunk size (u32) and the total size after
// decompression (u64), little-endian; then chunks, each a u32 length and a
// zlib stream that inflates to the chunk size, the last to what is left.

constexpr std::string_view kRzipVersion{"\x01#", 2};  // after the magic
constexpr std::size_t kRzipHeader = 20;


Result<Found> LocateRzip(const Extent& e) {
    constexpr auto id = ContainerId::Rzip;
    auto whole = ReadWhole(e, id);
    if (!whole.ok()) return whole.error();
    const std::span<const std::uint8_t> file = whole.value();
    if (file.size() < kRzipHeader) return Bad(id, FormatProblem::TruncatedHeader);
    if (!StartsWith(file.subspan(kRzipMagic.size()), kRzipVersion))
        return BadNumber(id, FormatProblem::UnknownVersion, file[kRzipMagic.size()]);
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
    return LocateInside(id, std::move(inside), Frame{{file.begin(), file.begin() + kRzipHeader}, {}, chunkSize, {}},
                   Allowed::Uncompressed);
}


Result<std::vector<std::uint8_t>> EncodeGzip(const Found& found) {
    const std::vector<std::uint8_t>& inside = found.inside;
    std::vector<std::uint8_t> out = found.frame.header;
    if (!compression::Deflate(inside, compression::Wrapper::Raw, out)) return NoMemory(ErrorKind::WriteFailed);
    PutLe(out, compression::Crc32(inside), 4);
    PutLe(out, inside.size(), 4);  // modulo 2^32
    return out;
}

Result<std::vector<std::uint8_t>> EncodeRzip(const Found& found) {
    const std::vector<std::uint8_t>& inside = found.inside;
    std::vector<std::uint8_t> out;
    for (const std::string_view part : {kRzipMagic, kRzipVersion})
        for (const char c : part) out.push_back(static_cast<std::uint8_t>(c));  // then the sizes as they are now
    const std::uint32_t chunkSize = found.frame.chunkSize;
    PutLe(out, chunkSize, 4);
    PutLe(out, inside.size(), 8);
    for (std::size_t at = 0; at < inside.size(); at += chunkSize) {
        const std::size_t lengthAt = out.size();
        out.resize(lengthAt + 4);
        const auto chunk = std::span(inside).subspan(at, std::min<std::size_t>(chunkSize, inside.size() - at));
        if (!compression::Deflate(chunk, compression::Wrapper::Zlib, out)) return NoMemory(ErrorKind::WriteFailed);
        SetLe32(out, lengthAt, out.size() - lengthAt - 4);
    }
    return out;
}

}  // namespace vantrel::container::parts
