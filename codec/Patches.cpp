#include "Patches.h"

#include <algorithm>

namespace vantrel {

Runs GroupRuns(const Patches& patches) {
    Runs runs;
    if (patches.empty()) return runs;
    // The stretches of consecutive offsets in the order given: a save names
    // each field's bytes one after the other, so there are few of them.
    runs.reserve(patches.size());
    Run open{patches.front().offset, 1};
    for (std::size_t k = 1; k < patches.size(); ++k) {
        const std::uint32_t offset = patches[k].offset;
        if (offset == open.end()) {
            ++open.length;
            continue;
        }
        runs.push_back(open);
        open = {offset, 1};
    }
    runs.push_back(open);
    // In the order of their offsets, those that overlap or meet made one.
    const auto before = [](const Run& a, const Run& b) { return a.offset < b.offset; };
    if (!std::is_sorted(runs.begin(), runs.end(), before)) std::sort(runs.begin(), runs.end(), before);
    std::size_t kept = 0;
    for (std::size_t k = 1; k < runs.size(); ++k) {
        Run& last = runs[kept];
        if (runs[k].offset <= last.end())
            last.length = static_cast<std::uint32_t>(std::max(last.end(), runs[k].end()) - last.offset);
        else
            runs[++kept] = runs[k];
    }
    runs.resize(kept + 1);
    return runs;
}

void ApplyPatches(const Patches& patches, std::uint64_t first, std::span<std::uint8_t> image) {
    for (const Patch& p : patches) image[static_cast<std::size_t>(p.offset - first)] = p.value;
}

}  // namespace vantrel
