// The one place that calls the compression library (zlib): raw deflate
// streams in and out, and the two checksums the compressed containers
// carry. The containers do their own framing, so that each way a file
// can be damaged is told apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vantrel::compression {

enum class Inflated {
    Done,       // the stream ended
    Truncated,  // the input ended first
    Damaged,    // not a deflate stream
    TooLarge,   // it holds more than the limit
    NoMemory,
};

// Inflates the raw deflate stream at the start of `in`, appending to
// `out`, which never grows past `limit` bytes in all. `used` is how many
// bytes of `in` the stream took; `expected`, where the caller knows a
// size it trusts (no more than the limit), is allocated at once.
Inflated InflateRaw(std::span<const std::uint8_t> in, std::size_t limit, std::vector<std::uint8_t>& out,
                    std::size_t& used, std::size_t expected = 0);

// Raw deflate (inside gzip), or a zlib stream with its two-byte header
// and Adler-32 (inside rzip).
enum class Wrapper { Raw, Zlib };

// The level gzopen and RetroArch deflate at, zlib's default; Mesen2
// deflates at the fastest.
inline constexpr int kDefaultLevel = 6;
inline constexpr int kFastestLevel = 1;

// Appends `data` deflated at `level`; false when there was no memory for it.
bool Deflate(std::span<const std::uint8_t> data, Wrapper wrapper, std::vector<std::uint8_t>& out,
             int level = kDefaultLevel);

std::uint32_t Crc32(std::span<const std::uint8_t> data);
std::uint32_t Adler32(std::span<const std::uint8_t> data);

}  // namespace vantrel::compression
