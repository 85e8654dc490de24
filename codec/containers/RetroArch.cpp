// RetroArch's wrapper around a core's own state.
#include "Parts.h"

#include <algorithm>

namespace vantrel::container::parts {

// ---- RetroArch -------------------------------------------------------------
// "RASTATE" and version 1, then blocks: a four-character id, a u32 size
// and the data padded to eight bytes; "MEM " holds the core's state, and
// "END " closes the list.

constexpr std::size_t kRetroArchHeader = 8;
constexpr std::size_t kRetroArchBlockHeader = 8;

Result<Found> LocateRetroArch(const Extent& e) {
    constexpr auto id = ContainerId::RetroArch;
    std::array<std::uint8_t, kRetroArchHeader> header{};
    if (auto error = ReadExactly(e, 0, header, id, FormatProblem::TruncatedHeader)) return *error;
    if (header[7] != 1) return BadNumber(id, FormatProblem::UnknownVersion, header[7]);

    SeenBlocks seen;
    std::optional<Extent> mem;
    for (std::uint64_t at = kRetroArchHeader; at < e.size;) {
        std::array<std::uint8_t, kRetroArchBlockHeader> h{};
        if (e.size - at < h.size()) return BadAt(id, at);
        if (auto error = ReadExactly(e, at, h, id, FormatProblem::DamagedBlock)) return *error;
        if (!std::all_of(h.begin(), h.begin() + 4, [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; }))
            return BadAt(id, at);
        const std::string name = Name(h.data(), 4);
        if (name == "END ") break;
        const std::uint64_t size = Le32(h.data() + 4);
        if (!seen.Add(name)) return Bad(id, FormatProblem::DuplicateBlock, name);
        if (size > e.size - at - h.size()) return Bad(id, FormatProblem::BlockPastEnd, name);
        if (name == "MEM ") mem.emplace(Extent{e.data, e.start + at + h.size(), size});
        at += h.size() + ((size + 7) & ~std::uint64_t{7});
    }
    if (!mem) return Bad(id, FormatProblem::MissingBlock, "MEM ");
    auto inner = LocateFirst(*mem, false, Allowed::Cores, id, {});
    if (!inner.ok()) return inner;
    inner.value().format.layers.insert(inner.value().format.layers.begin(), id);
    return inner;
}

}  // namespace vantrel::container::parts
