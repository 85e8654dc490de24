// Snes9x's own block format, old and new, and the headerless states of
// snes9x2005.
#include "Parts.h"

#include <algorithm>

namespace vantrel::container::parts {

// ---- Snes9x ----------------------------------------------------------------
// "#!s9xsnp:" and four version digits and a line feed, then blocks: a
// three-letter name, ':', the length in six digits (or "--" and a
// big-endian u32), ':', the data. Work RAM is the data of block "RAM".
// Snes9x 1.43 and older wrote "#!snes9x:" and the same blocks.

constexpr std::size_t kSnes9xHeader = 14;
constexpr std::size_t kSnes9xBlockHeader = 11;

namespace {

Result<Found> LocateBlocks(const Extent& e, ContainerId id) {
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
        if (e.size - at < h.size()) return BadAt(id, at);
        if (auto error = ReadExactly(e, at, h, id, FormatProblem::DamagedBlock)) return *error;
        const bool named = std::all_of(h.begin(), h.begin() + 3, [](std::uint8_t c) {
            return (c >= 'A' && c <= 'Z') || IsDigit(c);
        });
        if (!named || h[3] != ':' || h[10] != ':') return BadAt(id, at);
        const std::string name = Name(h.data(), 3);
        std::uint64_t length = 0;
        if (h[4] == '-' && h[5] == '-') {
            length = Be32(h.data() + 6);
        } else if (std::all_of(h.begin() + 4, h.begin() + 10, IsDigit)) {
            for (int k = 4; k < 10; ++k) length = length * 10 + (h[static_cast<std::size_t>(k)] - '0');
        } else {
            return BadAt(id, at);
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

}  // namespace

Result<Found> LocateSnes9x(const Extent& e) { return LocateBlocks(e, ContainerId::Snes9x); }
Result<Found> LocateSnes9xOld(const Extent& e) { return LocateBlocks(e, ContainerId::Snes9xOld); }

// ---- snes9x2005 ------------------------------------------------------------
// No header: the core copies its structures into the state as they lie in
// memory, so a state of the x86-64 builds is known by its exact length,
// with the work RAM at one offset in both.

constexpr std::array<std::uint64_t, 2> kSnes9x2005Sizes{562192, 564544};  // plain, Plus
constexpr std::uint64_t kSnes9x2005WorkRam = 0x10C4C;

bool IsSnes9x2005(std::uint64_t size) {
    return std::find(kSnes9x2005Sizes.begin(), kSnes9x2005Sizes.end(), size) != kSnes9x2005Sizes.end();
}

Result<Found> LocateSnes9x2005(const Extent& e) { return InPlace(ContainerId::Snes9x2005, e.start + kSnes9x2005WorkRam); }

}  // namespace vantrel::container::parts
