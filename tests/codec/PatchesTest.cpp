#include <gtest/gtest.h>

#include "Patches.h"

namespace vantrel {
namespace {

TEST(GroupRuns, OneRunPerStretchOfConsecutiveOffsetsInOffsetOrder) {
    struct Case {
        const char* what;
        Patches patches;
        Runs runs;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one byte", {{7, 1}}, {{7, {1}}}},
        {"a stretch", {{10, 1}, {11, 2}, {12, 3}}, {{10, {1, 2, 3}}}},
        {"a gap splits", {{10, 1}, {12, 3}}, {{10, {1}}, {12, {3}}}},
        {"out of order", {{12, 3}, {10, 1}, {11, 2}, {20, 9}}, {{10, {1, 2, 3}}, {20, {9}}}},
        {"the later of two patches counts", {{5, 1}, {6, 2}, {5, 7}}, {{5, {7, 2}}}},
        {"top of the offset range", {{0xFFFFFFFE, 1}, {0xFFFFFFFF, 2}}, {{0xFFFFFFFE, {1, 2}}}},
    };
    for (const Case& c : cases) EXPECT_EQ(GroupRuns(c.patches), c.runs) << c.what;
}

}  // namespace
}  // namespace vantrel
