#include "Patches.h"

#include <algorithm>

namespace vantrel {

Runs GroupRuns(const Patches& patches) {
    // Offset and position in one key, so that a plain sort keeps patches of
    // one offset in the order given.
    std::vector<std::uint64_t> order(patches.size());
    for (std::size_t i = 0; i < patches.size(); ++i) order[i] = (std::uint64_t{patches[i].offset} << 32) | i;
    std::sort(order.begin(), order.end());
    auto offset = [](std::uint64_t key) { return static_cast<std::uint32_t>(key >> 32); };

    Runs runs;
    runs.reserve(order.size());
    for (std::size_t i = 0; i < order.size();) {
        const std::uint32_t first = offset(order[i]);
        std::uint64_t last = first;
        std::size_t j = i + 1;
        while (j < order.size() && offset(order[j]) <= last + 1) last = offset(order[j++]);
        Run run{first, std::vector<std::uint8_t>(static_cast<std::size_t>(last - first + 1))};
        for (; i < j; ++i) {
            const Patch& p = patches[order[i] & 0xFFFFFFFFu];
            run.bytes[p.offset - first] = p.value;  // of two for one offset, the later one stays
        }
        runs.push_back(std::move(run));
    }
    return runs;
}

}  // namespace vantrel
