// The numbers set takes for a character's values: plain decimal digits, in
// the range where each number is stored as itself. The window reads typed
// text more loosely (signs, fractions, numbers past 16 bits); the command
// line refuses those instead of storing some other number.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "FieldMap.h"
#include "Result.h"

namespace vantrel::cli {

struct NumberRange {
    fieldmap::Encoding encoding;
    Accepted takes;
};

inline constexpr std::array<NumberRange, 3> kNumberRanges{{
    {fieldmap::Encoding::Level, {ValueForm::WholeNumber, 1, 256}},  // stored as the byte one below
    {fieldmap::Encoding::Word, {ValueForm::WholeNumber, 0, 65535}},
    {fieldmap::Encoding::Byte, {ValueForm::WholeNumber, 0, 255}},
}};

namespace detail {
// The encoding of every character field has one range, which holds as many
// numbers as the field's bytes tell apart, and the codec takes each of them.
consteval bool RangesFitTheEncodings() {
    for (const fieldmap::CharacterField& field : fieldmap::kCharacterFields) {
        const fieldmap::Encoding encoding = field.encoding;
        int rows = 0;
        for (const NumberRange& range : kNumberRanges) {
            if (range.encoding != encoding) continue;
            ++rows;
            const Accepted codec = fieldmap::AcceptedBy(encoding);
            const auto count = range.takes.max - range.takes.min + 1;
            if (count != std::int64_t{1} << (8 * fieldmap::WidthOf(encoding))) return false;
            if (range.takes.min < codec.min || range.takes.max > codec.max) return false;
        }
        if (rows != 1) return false;
    }
    return true;
}
static_assert(RangesFitTheEncodings(), "a number range does not fit its encoding");
}  // namespace detail

// What a field of `encoding` takes on the command line.
const Accepted& RangeOf(fieldmap::Encoding encoding);

// `text` as the digits of a number in `range`, without leading zeros; none
// when it is anything but decimal digits, or outside the range.
std::optional<std::string> NumberInRange(std::string_view text, const Accepted& range);

}  // namespace vantrel::cli
