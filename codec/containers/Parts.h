// What the containers share inside the codec: reading a stretch of a
// source, the integers of their headers, and the shapes of a result.
// Each family of formats lives in a file of its own beside this one; the
// table that orders them is in Containers.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Compression.h"
#include "Containers.h"

namespace vantrel::container::parts {

// A stretch of a source: a state inside a wrapper lies in one.
struct Extent {
    const ByteSource& data;
    std::uint64_t start;
    std::uint64_t size;
};

// A problem inside a file of a known header; sizes where it names them.
Error Bad(ContainerId id, FormatProblem problem, std::string block = {}, std::uint64_t actual = 0,
          std::uint64_t required = 0);
// The version, method or console a problem names.
Error BadNumber(ContainerId id, FormatProblem problem, std::uint64_t number);
// Damage where a block should begin.
Error BadAt(ContainerId id, std::uint64_t offset);
Error NotAState(Foreign kind);

// Reads exactly out.size() bytes at `at` of the extent: nullopt when they
// were all there; a short read is the format's `shortProblem`.
std::optional<Error> ReadExactly(const Extent& e, std::uint64_t at, std::span<std::uint8_t> out, ContainerId id,
                                 FormatProblem shortProblem, const std::string& block = {});

inline std::uint32_t Le32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline std::uint64_t Le64(const std::uint8_t* p) { return Le32(p) | std::uint64_t{Le32(p + 4)} << 32; }
inline std::uint32_t Be32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | static_cast<std::uint32_t>(p[3]);
}
inline void PutLe(std::vector<std::uint8_t>& out, std::uint64_t value, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
}
inline void SetLe32(std::vector<std::uint8_t>& out, std::size_t at, std::uint64_t value) {
    for (std::size_t k = 0; k < 4; ++k) out[at + k] = static_cast<std::uint8_t>(value >> (8 * k));
}

inline bool StartsWith(std::span<const std::uint8_t> head, std::string_view magic) {
    if (head.size() < magic.size()) return false;
    for (std::size_t k = 0; k < magic.size(); ++k)
        if (static_cast<std::uint8_t>(magic[k]) != head[k]) return false;
    return true;
}
// A zlib stream: two header bytes (deflate with a window of at most
// 32 KiB, a check that holds, no preset dictionary), the raw stream, and
// a big-endian Adler-32.
inline constexpr std::size_t kZlibHeader = 2;
inline constexpr std::size_t kZlibTrailer = 4;
inline bool ZlibHeader(std::uint8_t cmf, std::uint8_t flg) {
    return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && ((cmf << 8) | flg) % 31 == 0 && !(flg & 0x20);
}

inline bool IsDigit(std::uint8_t c) { return c >= '0' && c <= '9'; }
inline std::string Name(const std::uint8_t* p, std::size_t n) { return std::string(reinterpret_cast<const char*>(p), n); }

// The first bytes of each kind of file the table knows.
inline constexpr std::string_view kGzipMagic{"\x1F\x8B", 2};
inline constexpr std::string_view kRzipMagic = "#RZIPv";
inline constexpr std::string_view kSnes9xMagic = "#!s9xsnp:";
inline constexpr std::string_view kSnes9xOldMagic = "#!snes9x:";
inline constexpr std::string_view kBsnesMagic = "BST1";
inline constexpr std::string_view kBsnesSlotMagic{"\x00\x00\x22\x5A", 4};
inline constexpr std::string_view kZipMagic{"PK\x03\x04", 4};
inline constexpr std::string_view kZipEmptyMagic{"PK\x05\x06", 4};
inline constexpr std::string_view kMssMagic = "MSS";
inline constexpr std::string_view kRetroArchMagic = "RASTATE";
inline constexpr std::string_view kZsnesMagic = "ZSNES Save State File";

// Block names seen so far, to refuse a second block of one name.
class SeenBlocks {
public:
    bool Add(const std::string& name);

private:
    std::vector<std::string> names_;
};

// A state read and written in place, its work RAM at `workRam`.
Found InPlace(ContainerId id, std::uint64_t workRam);

// Which entries of the table a container may hold.
enum class Allowed {
    Any,           // a file as it is
    Uncompressed,  // inside a layer written whole: such a layer holds no other
    Cores,         // inside RetroArch: an emulator's own state
};

// The first entry of the table whose header the extent has, within
// `allowed`; UnknownCore of `outer` when none.
Result<Found> LocateFirst(const Extent& e, bool anyFile, Allowed allowed, ContainerId outer, std::string_view slot);

// The whole of a file written whole; one larger than any state is refused
// unread.
Result<std::vector<std::uint8_t>> ReadWhole(const Extent& e, ContainerId id);
std::optional<Error> InflateProblem(ContainerId id, compression::Inflated result);
// What decoded data holds, with the layer `id` that held it first.
Result<Found> LocateInside(ContainerId id, std::vector<std::uint8_t> inside, Frame frame, Allowed allowed);
inline Error NoMemory(ErrorKind kind) { return Error(kind, {}, std::make_error_code(std::errc::not_enough_memory)); }

// The families, each in its own file. Locate finds the work RAM; Encode
// writes a layer that is written whole again from `found.inside`.
Result<Found> LocateGzip(const Extent& e);
Result<Found> LocateRzip(const Extent& e);
Result<std::vector<std::uint8_t>> EncodeGzip(const Found& found);
Result<std::vector<std::uint8_t>> EncodeRzip(const Found& found);

Result<Found> LocateSnes9x(const Extent& e);
Result<Found> LocateSnes9xOld(const Extent& e);
bool IsSnes9x2005(std::uint64_t size);
Result<Found> LocateSnes9x2005(const Extent& e);

Result<Found> LocateBsnes(const Extent& e);
Result<Found> LocateBsnes115(const Extent& e);
bool IsAres(std::span<const std::uint8_t> head);
Result<Found> LocateBsnesSlot(const Extent& e);
Result<std::vector<std::uint8_t>> EncodeBsnesSlot(const Found& found);
// A slot file's bytes, decoded: the state and the frame to write it again.
Result<Found> DecodeBsnesSlot(std::span<const std::uint8_t> file, ContainerId outer);
std::vector<std::uint8_t> EncodeSlotFile(std::span<const std::uint8_t> state, const Frame& frame);

Result<Found> LocateBsnesArchive(const Extent& e, std::string_view slot);
Result<std::vector<std::uint8_t>> EncodeBsnesArchive(const Found& found);

// Mesen2 is version 2.0 and later; an "MSS" of an earlier version is Mesen-S.
bool IsMesen2(std::span<const std::uint8_t> head);
Result<Found> LocateMesen2(const Extent& e);
Result<std::vector<std::uint8_t>> EncodeMesen2(const Found& found);
Result<Found> LocateMesenS(const Extent& e);

Result<Found> LocateRetroArch(const Extent& e);

}  // namespace vantrel::container::parts
