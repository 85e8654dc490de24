/*
 * Finds an encoding's range and checks typed digits against a range: with 0 to 255, "007" comes
 * back as "7" and "256" as none.
 */
#include "NumberRanges.h"

#include <algorithm>
#include <cstdint>

namespace vantrel::cli {

const Accepted& RangeOf(fieldmap::Encoding encoding) {
    // The result is dereferenced directly, so the encoding needs a row; the header's static_assert
    // guarantees one for character fields.
    return std::find_if(kNumberRanges.begin(), kNumberRanges.end(),
                        [&](const NumberRange& range) { return range.encoding == encoding; })
        ->takes;
}

std::optional<std::string> NumberInRange(std::string_view text, const Accepted& range) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
    if (text.size() > 18) return std::nullopt;  // far past every range; the sum below stays in 64 bits
    std::int64_t value = 0;
    for (char c : text) value = value * 10 + (c - '0');
    if (value < range.min || value > range.max) return std::nullopt;
    return std::string(text);
}

}  // namespace vantrel::cli
