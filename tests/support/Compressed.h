// Compressed files for the tests and the fuzz target, made and read with
// zlib directly, apart from the codec: gzip as zlib's gzopen writes it,
// and RetroArch's rzip.
#pragma once

#include <cstdint>
#include <vector>

namespace vantrel::testing {

using Bytes = std::vector<std::uint8_t>;

inline constexpr std::uint32_t kRzipChunk = 131072;

Bytes Gzip(const Bytes& data);
Bytes Rzip(const Bytes& data, std::uint32_t chunkSize = kRzipChunk);
// A RASTATE file with `core` as its MEM block.
Bytes RetroArchState(const Bytes& core);

// The data inside a gzip or rzip file, or the bytes themselves for any
// other; throws std::runtime_error for a compressed file zlib cannot read.
Bytes Inside(const Bytes& file);

}  // namespace vantrel::testing
