// The bytes a save puts into a file, and the runs of consecutive offsets
// they are written in, one write each.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace vantrel {

// One byte to write at an absolute file offset.
struct Patch {
    std::uint32_t offset;
    std::uint8_t value;
    friend bool operator==(const Patch&, const Patch&) = default;
};
using Patches = std::vector<Patch>;

// A stretch of consecutive offsets, written in one call.
struct Run {
    std::uint32_t offset;
    std::uint32_t length;
    std::uint64_t end() const { return offset + std::uint64_t{length}; }
    friend bool operator==(const Run&, const Run&) = default;
};
using Runs = std::vector<Run>;

// The offsets the patches name, in order, each stretch of consecutive
// offsets as one Run; an offset named twice is in it once.
Runs GroupRuns(const Patches& patches);

// Writes the patches into `image`, the bytes from offset `first` on, in
// the order given, so that of two for one offset the later one counts.
// Every patch must lie inside the image.
void ApplyPatches(const Patches& patches, std::uint64_t first, std::span<std::uint8_t> image);

}  // namespace vantrel
