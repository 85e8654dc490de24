#include "Patches.h"

#include <algorithm>
#include <bit>

namespace vantrel {

Runs GroupRuns(const Patches& patches) {
    if (patches.empty()) return {};
    // The lowest and highest offsets, without a branch for each patch: a
    // save's patches come in no order a predictor could follow.
    std::uint32_t first = patches.front().offset;
    std::uint32_t last = first;
    for (const Patch& p : patches) {
        first = std::min(first, p.offset);
        last = std::max(last, p.offset);
    }
    const std::uint64_t span = std::uint64_t{last} - first + 1;

    // One bit per offset from the lowest to the highest: a save's patches
    // lie close together, so this is a few hundred words, and no sort.
    constexpr std::uint64_t kBits = 64;
    std::vector<std::uint64_t> marks(static_cast<std::size_t>((span + kBits - 1) / kBits));
    // The bits of one word gather in a register while the patches stay in
    // it, as the bytes of a field do, and go to memory when they leave.
    std::size_t at = 0;
    std::uint64_t bits = 0;
    for (const Patch& p : patches) {
        const std::uint64_t bit = p.offset - first;
        const auto w = static_cast<std::size_t>(bit / kBits);
        if (w != at) {
            marks[at] |= bits;
            at = w;
            bits = 0;
        }
        bits |= std::uint64_t{1} << (bit % kBits);
    }
    marks[at] |= bits;
    // The first bit at or after `from` that is set (or clear, with `flip`
    // all ones); past the end when there is none.
    const std::uint64_t total = marks.size() * kBits;
    auto next = [&](std::uint64_t from, std::uint64_t flip) {
        std::size_t w = static_cast<std::size_t>(from / kBits);
        std::uint64_t word = (marks[w] ^ flip) & (~std::uint64_t{0} << (from % kBits));
        while (word == 0) {
            if (++w == marks.size()) return total;
            word = marks[w] ^ flip;
        }
        return w * kBits + static_cast<std::uint64_t>(std::countr_zero(word));
    };

    // As many runs as bits that start one (set, after a clear bit): one
    // allocation of just that size.
    std::size_t starts = 0;
    std::uint64_t carry = 0;  // the last bit of the word before
    for (const std::uint64_t word : marks) {
        // A save has a few dozen runs: clearing one bit at a time beats
        // std::popcount, which is a library call on the baseline x86-64.
        for (std::uint64_t s = word & ~((word << 1) | carry); s != 0; s &= s - 1) ++starts;
        carry = word >> (kBits - 1);
    }
    Runs runs;
    runs.reserve(starts);
    for (std::uint64_t start = 0; start < span;) {
        const std::uint64_t stop = std::min(next(start, ~std::uint64_t{0}), span);
        runs.push_back({static_cast<std::uint32_t>(first + start), static_cast<std::uint32_t>(stop - start)});
        start = stop < span ? next(stop, 0) : span;
    }
    return runs;
}

void ApplyPatches(const Patches& patches, std::uint64_t first, std::span<std::uint8_t> image) {
    for (const Patch& p : patches) image[static_cast<std::size_t>(p.offset - first)] = p.value;
}

}  // namespace vantrel
