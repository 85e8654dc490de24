#include "Patches.h"

#include <algorithm>

namespace vantrel {

Runs GroupRuns(const Patches& patches) {
    Patches sorted = patches;
    std::stable_sort(sorted.begin(), sorted.end(), [](const Patch& a, const Patch& b) { return a.offset < b.offset; });
    Runs runs;
    for (const Patch& p : sorted) {
        if (!runs.empty() && runs.back().end() == static_cast<std::uint64_t>(p.offset) + 1) {
            runs.back().bytes.back() = p.value;  // the same offset again
        } else if (!runs.empty() && runs.back().end() == p.offset) {
            runs.back().bytes.push_back(p.value);
        } else {
            runs.push_back({p.offset, {p.value}});
        }
    }
    return runs;
}

}  // namespace vantrel
