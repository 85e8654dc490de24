/*
 * Checks that GroupRuns turns single-byte patches into runs of offset and length, ordered by
 * offset, and that ApplyPatches puts the same patches into an image with later ones winning. One
 * table of cases serves both.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Patches.h"

namespace vantrel {
namespace {

// Patches for offsets [from, to), highest first.
Patches Descending(std::uint32_t from, std::uint32_t to) {
    Patches patches;
    // The test comes before the decrement, so k runs from to - 1 down to from and ends properly
    // even at 0.
    for (std::uint32_t k = to; k-- > from;) patches.push_back({k, static_cast<std::uint8_t>(k)});
    return patches;
}

// Each case: the runs the patches are written in, and the bytes from the
// first run's offset on once they are applied to a zeroed image.
TEST(GroupRuns, OneRunPerStretchOfConsecutiveOffsetsInOffsetOrder) {
    struct Case {
        const char* what;
        Patches patches;
        Runs runs;
        std::vector<std::uint8_t> image;
    };
    // In the last case offset plus length is 2^32, which 32 bits cannot hold, so the end of a run
    // must not wrap.
    const Case cases[] = {
        {"nothing", {}, {}, {}},
        {"one byte", {{7, 1}}, {{7, 1}}, {1}},
        {"a stretch", {{10, 1}, {11, 2}, {12, 3}}, {{10, 3}}, {1, 2, 3}},
        {"a gap splits", {{10, 1}, {12, 3}}, {{10, 1}, {12, 1}}, {1, 0, 3}},
        {"out of order", {{12, 3}, {10, 1}, {11, 2}, {20, 9}}, {{10, 3}, {20, 1}}, {1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 9}},
        {"the later of two patches counts", {{5, 1}, {6, 2}, {5, 7}}, {{5, 2}}, {7, 2}},
        {"stretches that meet, given apart", {{20, 3}, {21, 4}, {18, 1}, {19, 2}}, {{18, 4}}, {1, 2, 3, 4}},
        {"a stretch named again inside another", {{10, 1}, {11, 2}, {12, 3}, {13, 4}, {11, 5}, {12, 6}},
         {{10, 4}}, {1, 5, 6, 4}},
        {"stretches across 64-offset words", {{63, 1}, {64, 2}, {65, 3}, {128, 4}, {191, 5}, {192, 6}},
         {{63, 3}, {128, 1}, {191, 2}}, {}},
        {"a run over whole words, given backwards", Descending(100, 300), {{100, 200}}, {}},
        {"top of the offset range", {{0xFFFFFFFE, 1}, {0xFFFFFFFF, 2}}, {{0xFFFFFFFE, 2}}, {1, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GroupRuns(c.patches), c.runs) << c.what;
        // Also keeps the case without runs away from front() below.
        if (c.image.empty()) continue;
        std::vector<std::uint8_t> image(c.image.size());
        // Offsets count from the first run: with a base of 10, patch 20 lands at index 10.
        ApplyPatches(c.patches, c.runs.front().offset, image);
        EXPECT_EQ(image, c.image) << c.what;
    }
}

}  // namespace
}  // namespace vantrel
