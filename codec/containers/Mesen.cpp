// Mesen's states: Mesen2's .mss, whose body is deflated, and the flat
// states of Mesen-S (format 9), its SNES-only forerunner. Both begin with
// "MSS", the emulator's version and the format's.
#include "Parts.h"

#include <algorithm>

namespace vantrel::container::parts {
namespace {

constexpr std::size_t kMssStart = 11;              // "MSS", the emulator's version, the format's
constexpr std::uint32_t kMesen2Versions = 0x20000;  // Mesen2 is version 2.0 and later
constexpr std::size_t kLongestName = 4096;          // a ROM's file name

// Reads a u32 at `at` of the extent.
std::optional<Error> ReadLe32(const Extent& e, std::uint64_t at, std::uint32_t& value, ContainerId id,
                              FormatProblem shortProblem, const std::string& block = {}) {
    std::array<std::uint8_t, 4> word{};
    if (auto error = ReadExactly(e, at, word, id, shortProblem, block)) return error;
    value = Le32(word.data());
    return std::nullopt;
}

}  // namespace

bool IsMesen2(std::span<const std::uint8_t> head) {
    return StartsWith(head, kMssMagic) && head.size() >= 7 && Le32(head.data() + 3) >= kMesen2Versions;
}

// ---- Mesen2 ----------------------------------------------------------------
// The format version (4; 3 has a 40-byte hash after it), the console (0 is
// the SNES), a screenshot (its frame size, width, height and scale, then
// the size of its zlib data and the data), the ROM's file name (u32
// length); then the body: a compressed flag of 1, the u32 sizes inflated
// and deflated, and a zlib stream. Inflated, the body is records: a
// NUL-terminated key, a u32 length and the value. The work RAM is the
// value of one key.

namespace {

constexpr std::uint32_t kMesen2Format = 4;
constexpr std::uint32_t kMesen2OlderFormat = 3;
constexpr std::size_t kMesen2OlderHash = 40;
constexpr std::uint32_t kSnesConsole = 0;
constexpr std::size_t kScreenshotHeader = 20;
constexpr std::size_t kBodyHeader = 9;
constexpr std::string_view kWorkRamKey = "memoryManager.workRam";
constexpr std::size_t kLongestKey = 1024;

// Where the value of the work RAM's key lies in the inflated body.
Result<std::uint64_t> FindWorkRam(std::span<const std::uint8_t> body) {
    constexpr auto id = ContainerId::Mesen2;
    std::optional<std::uint64_t> workRam;
    std::uint64_t length = 0;
    for (std::size_t at = 0; at < body.size();) {
        const auto keyEnd = std::find(body.begin() + static_cast<std::ptrdiff_t>(at),
                                      body.begin() + static_cast<std::ptrdiff_t>(std::min(body.size(), at + kLongestKey)), 0);
        if (keyEnd == body.end() || static_cast<std::size_t>(keyEnd - body.begin()) >= at + kLongestKey)
            return BadAt(id, at);
        const std::string_view key(reinterpret_cast<const char*>(body.data() + at),
                                   static_cast<std::size_t>(keyEnd - body.begin()) - at);
        const std::size_t sizeAt = static_cast<std::size_t>(keyEnd - body.begin()) + 1;
        if (body.size() - sizeAt < 4) return BadAt(id, at);
        const std::uint32_t size = Le32(body.data() + sizeAt);
        if (size > body.size() - sizeAt - 4) return Bad(id, FormatProblem::BlockPastEnd, std::string(key));
        if (key == kWorkRamKey) {
            if (workRam) return Bad(id, FormatProblem::DuplicateBlock, std::string(key));
            workRam = sizeAt + 4;
            length = size;
        }
        at = sizeAt + 4 + size;
    }
    if (!workRam) return Bad(id, FormatProblem::MissingBlock, std::string(kWorkRamKey));
    if (length != kWorkRamSize)
        return Bad(id, FormatProblem::WrongWorkRamSize, std::string(kWorkRamKey), length, kWorkRamSize);
    return *workRam;
}

}  // namespace

Result<Found> LocateMesen2(const Extent& e) {
    constexpr auto id = ContainerId::Mesen2;
    auto whole = ReadWhole(e, id);
    if (!whole.ok()) return whole.error();
    const std::span<const std::uint8_t> file = whole.value();
    if (file.size() < kMssStart + 4) return Bad(id, FormatProblem::TruncatedHeader);
    const std::uint32_t format = Le32(file.data() + 7);
    if (format != kMesen2Format && format != kMesen2OlderFormat) return BadNumber(id, FormatProblem::UnknownVersion, format);

    // The header, field by field; every size is checked against what is left.
    std::size_t at = kMssStart + (format == kMesen2OlderFormat ? kMesen2OlderHash : 0);
    const auto take = [&](std::size_t n) {
        if (at > file.size() || file.size() - at < n) return false;
        at += n;
        return true;
    };
    if (!take(4)) return Bad(id, FormatProblem::TruncatedHeader);
    if (const std::uint32_t console = Le32(file.data() + at - 4); console != kSnesConsole)
        return BadNumber(id, FormatProblem::UnknownConsole, console);
    if (!take(kScreenshotHeader) || !take(Le32(file.data() + at - 4))) return Bad(id, FormatProblem::TruncatedHeader);
    if (!take(4)) return Bad(id, FormatProblem::TruncatedHeader);
    if (const std::uint32_t name = Le32(file.data() + at - 4); name > kLongestName || !take(name))
        return Bad(id, FormatProblem::BadHeader);
    const std::size_t bodyAt = at;
    if (!take(kBodyHeader)) return Bad(id, FormatProblem::TruncatedHeader);
    if (file[bodyAt] != 1) return Bad(id, FormatProblem::UnknownLayout);
    const std::uint32_t inflatedSize = Le32(file.data() + bodyAt + 1);
    const std::uint32_t deflatedSize = Le32(file.data() + bodyAt + 5);
    if (inflatedSize > kLargestInside) return Bad(id, FormatProblem::TooLarge, {}, inflatedSize, kLargestInside);
    if (deflatedSize > file.size() - at) return Bad(id, FormatProblem::TruncatedStream);
    const auto stream = file.subspan(at, deflatedSize);
    if (stream.size() < kZlibHeader + kZlibTrailer) return Bad(id, FormatProblem::TruncatedStream);
    if (!ZlibHeader(stream[0], stream[1])) return Bad(id, FormatProblem::DamagedStream);

    std::vector<std::uint8_t> inside;
    std::size_t used = 0;
    const auto inflated = compression::InflateRaw(stream.subspan(kZlibHeader), kLargestInside, inside, used, inflatedSize);
    if (auto error = InflateProblem(id, inflated)) return *error;
    if (kZlibHeader + used + kZlibTrailer != stream.size()) return Bad(id, FormatProblem::ChunkLengthWrong);
    if (Be32(stream.data() + kZlibHeader + used) != compression::Adler32(inside)) return Bad(id, FormatProblem::BadChecksum);
    if (inside.size() != inflatedSize) return Bad(id, FormatProblem::TotalSizeWrong, {}, inside.size(), inflatedSize);
    auto workRam = FindWorkRam(inside);
    if (!workRam.ok()) return workRam.error();

    Found found;
    found.format.layers = {id};
    found.format.workRam = workRam.value();
    found.inside = std::move(inside);
    found.frame.header.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(bodyAt));
    found.frame.trailer.assign(file.begin() + static_cast<std::ptrdiff_t>(at + deflatedSize), file.end());
    return found;
}

Result<std::vector<std::uint8_t>> EncodeMesen2(const Found& found) {
    std::vector<std::uint8_t> out = found.frame.header;
    out.push_back(1);
    PutLe(out, found.inside.size(), 4);
    const std::size_t sizeAt = out.size();
    out.resize(sizeAt + 4);
    if (!compression::Deflate(found.inside, compression::Wrapper::Zlib, out, compression::kFastestLevel))
        return NoMemory(ErrorKind::WriteFailed);
    SetLe32(out, sizeAt, out.size() - sizeAt - 4);
    out.insert(out.end(), found.frame.trailer.begin(), found.frame.trailer.end());
    return out;
}

// ---- Mesen-S ---------------------------------------------------------------
// Format 9: a 40-byte hash, a Game Boy byte, the ROM's file name (u32
// length), then blocks of a u32 length and the data. The second block is
// the memory manager's: a sub-block (u32 length), the u32 size of the work
// RAM, and the work RAM. Flat and unchecked: written in place.

namespace {

constexpr std::uint32_t kMesenSFormat = 9;
constexpr std::size_t kMesenSNameAt = kMssStart + 40 + 1;

}  // namespace

Result<Found> LocateMesenS(const Extent& e) {
    constexpr auto id = ContainerId::MesenS;
    std::uint32_t format = 0, name = 0, cpu = 0, memory = 0, first = 0, size = 0;
    if (auto error = ReadLe32(e, 7, format, id, FormatProblem::TruncatedHeader)) return *error;
    if (format != kMesenSFormat) return BadNumber(id, FormatProblem::UnknownVersion, format);
    if (auto error = ReadLe32(e, kMesenSNameAt, name, id, FormatProblem::TruncatedHeader)) return *error;
    if (name > kLongestName) return Bad(id, FormatProblem::BadHeader);
    const std::uint64_t cpuAt = kMesenSNameAt + 4 + name;
    if (auto error = ReadLe32(e, cpuAt, cpu, id, FormatProblem::DamagedBlock)) return *error;
    const std::uint64_t memoryAt = cpuAt + 4 + cpu;
    if (auto error = ReadLe32(e, memoryAt, memory, id, FormatProblem::BlockPastEnd, "memory manager")) return *error;
    if (memory > e.size - memoryAt - 4) return Bad(id, FormatProblem::BlockPastEnd, "memory manager");
    if (auto error = ReadLe32(e, memoryAt + 4, first, id, FormatProblem::UnknownLayout)) return *error;
    const std::uint64_t sizeAt = memoryAt + 8 + first;
    if (first > memory || memory - first < 8 + kWorkRamSize) return Bad(id, FormatProblem::UnknownLayout);
    if (auto error = ReadLe32(e, sizeAt, size, id, FormatProblem::UnknownLayout)) return *error;
    if (size != kWorkRamSize) return Bad(id, FormatProblem::WrongWorkRamSize, "memory manager", size, kWorkRamSize);
    return InPlace(id, e.start + sizeAt + 4);
}

}  // namespace vantrel::container::parts
