// Files written whole, for the tests and the fuzz target, made and read
// with zlib and libzip directly, apart from the codec: gzip as zlib's
// gzopen writes it, RetroArch's rzip, Mesen2's deflated body, bsnes's
// run-length encoded slot files and its ZIP archives of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vantrel::testing {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kRzipChunk = 131072;

Bytes Gzip(const Bytes& data);
// gzip as the gzip program writes it, with the file's name and a header CRC.
Bytes GzipNamed(const Bytes& data, const std::string& name);
Bytes Rzip(const Bytes& data, std::uint32_t chunkSize = kRzipChunk);
// A RASTATE file with `core` as its MEM block.
Bytes RetroArchState(const Bytes& core);

// A bsnes slot file (.bst) of `state`, run-length encoded as bsnes
// encodes it, with `preview` (already encoded) after it.
Bytes BsnesSlot(const Bytes& state, const Bytes& preview = {});

// A ZIP archive of stored entries, in order, as bsnes keeps its slots; and
// the entries of one, each checked against its CRC-32 (throws where one
// does not match, or the archive is not whole).
struct ZipEntry {
    std::string name;
    Bytes bytes;
    int method = 0;  // 0: stored
    friend bool operator==(const ZipEntry&, const ZipEntry&) = default;
};
Bytes Zip(const std::vector<ZipEntry>& entries);
std::vector<ZipEntry> ZipEntries(const Bytes& archive);

// A Mesen2 state's bytes before its body (header, screenshot, ROM name),
// and the same file with another inflated body, deflated by zlib with
// both sizes written anew.
Bytes Mesen2Header(const Bytes& file);
Bytes WithMesen2Body(const Bytes& file, const Bytes& body);

// The data inside a file written whole: gzip and rzip inflated, Mesen2's
// body inflated, a bsnes slot decoded, and of a bsnes archive the slot
// `slot` (its only .bst entry where none is named) decoded; or the bytes
// themselves for any other file. Throws std::runtime_error for such a file
// that cannot be read whole.
Bytes Inside(const Bytes& file, const std::string& slot = {});

}  // namespace vantrel::testing
