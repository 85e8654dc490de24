// Conversions between 16-bit words in the file and the decimal text of
// the word fields. Both directions give what going through the value's
// hexadecimal form, filled out to at least four digits, gives; they work
// it out from the value itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

// The value of up to the last eight hex digits of `text` (an optional
// "&H" prefix is dropped), 0..4,294,967,295; 0 when text is not hex.
std::int64_t HexToValue(std::string_view text);

// The word's 16 bits read as an unsigned number, 0..65,535: the four-digit
// hexadecimal form of the word, read back by HexToValue, is just that.
constexpr std::int64_t WordToText(std::int16_t word) { return static_cast<std::uint16_t>(word); }

// The whole number a field text stands for: decimal digits with an
// optional sign, an optional fraction and blanks around them, rounded
// half to even. None for any other text or outside the signed 32-bit range.
std::optional<std::int32_t> ReadNumber(std::string_view text);

// The whole number 0..max a byte or level field's text stands for:
// plain decimal digits, blanks around them allowed.
std::optional<int> ReadWholeNumber(std::string_view text, int max);

struct BytePair {
    std::uint8_t high = 0;
    std::uint8_t low = 0;
    friend bool operator==(const BytePair&, const BytePair&) = default;
};

// The byte pair written for a word field's text; none when the text
// does not read as a number in the signed 32-bit range: the first two and
// the last two of the hexadecimal digits of n, filled out to at least
// four. The low byte is u mod 256, and the high byte the two digits that
// lead, u div 16^(k - 2) for k digits.
std::optional<BytePair> DecimalToBytePair(std::string_view text);

}  // namespace vantrel
