// The bytes a save puts into a file, and the runs of consecutive offsets
// they are written in, one write each.
#pragma once

#include <cstdint>
#include <vector>

namespace vantrel {

// One byte to write at an absolute file offset.
struct Patch {
    std::uint32_t offset;
    std::uint8_t value;
    friend bool operator==(const Patch&, const Patch&) = default;
};
using Patches = std::vector<Patch>;

// Bytes for consecutive offsets from `offset` on.
struct Run {
    std::uint32_t offset;
    std::vector<std::uint8_t> bytes;
    std::uint64_t end() const { return offset + static_cast<std::uint64_t>(bytes.size()); }
    friend bool operator==(const Run&, const Run&) = default;
};
using Runs = std::vector<Run>;

// The patches in offset order, each run of consecutive offsets as one Run.
// Where two patches name the same offset, the later one counts.
Runs GroupRuns(const Patches& patches);

}  // namespace vantrel
