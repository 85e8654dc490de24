// Conversions between 16-bit words in the file and the decimal text of
// the word fields. Both directions give what going through the value's
// hexadecimal form, filled out to at least four digits, gives; they work
// it out from the value itself.
#pragma once

#include <algorithm>
#include <bit>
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

// The readings' working forms give a value out of range for "none": an
// optional that comes back from a call, or through a join of two paths,
// is put together in memory and read back whole, a stall on every field.
namespace detail {

inline constexpr std::int64_t kNoNumber = INT64_MIN;

// The value of one to nine plain decimal digits, the text a field nearly
// always holds; -1 for any other text, which takes the full reading.
inline int PlainDigits(std::string_view text) {
    if (text.empty() || text.size() > 9) return -1;
    int value = 0;
    for (char c : text) {
        const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
        if (digit > 9) return -1;
        value = value * 10 + static_cast<int>(digit);
    }
    return value;
}

// The full readings, for texts that are not plain digits.
std::int64_t NumberInFull(std::string_view text);
int WholeNumberInFull(std::string_view text, int max);

// ReadNumber, kNoNumber for none.
inline std::int64_t Number(std::string_view text) {
    if (const int plain = PlainDigits(text); plain >= 0) return plain;
    return NumberInFull(text);
}

// ReadWholeNumber, -1 for none.
inline int WholeNumber(std::string_view text, int max) {
    if (const int plain = PlainDigits(text); plain >= 0) return plain <= max ? plain : -1;
    return WholeNumberInFull(text, max);
}

// DecimalToBytePair as high * 256 + low, -1 for none.
inline int BytePairBits(std::string_view text) {
    const std::int64_t n = Number(text);
    if (n == kNoNumber) return -1;
    const auto u = static_cast<std::uint32_t>(n);  // two's complement: n + 4,294,967,296 for negative n
    // Four digits at least, else as many as the value needs.
    const int digits = std::max(4, (static_cast<int>(std::bit_width(u)) + 3) / 4);
    return static_cast<int>(((u >> (4 * (digits - 2))) & 0xFF) << 8 | (u & 0xFF));
}

}  // namespace detail

// The whole number a field text stands for: decimal digits with an
// optional sign, an optional fraction and blanks around them, rounded
// half to even. None for any other text or outside the signed 32-bit range.
inline std::optional<std::int32_t> ReadNumber(std::string_view text) {
    const std::int64_t n = detail::Number(text);
    if (n == detail::kNoNumber) return std::nullopt;
    return static_cast<std::int32_t>(n);
}

// The whole number 0..max a byte or level field's text stands for:
// plain decimal digits, blanks around them allowed.
inline std::optional<int> ReadWholeNumber(std::string_view text, int max) {
    const int n = detail::WholeNumber(text, max);
    if (n < 0) return std::nullopt;
    return n;
}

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
inline std::optional<BytePair> DecimalToBytePair(std::string_view text) {
    const int bits = detail::BytePairBits(text);
    if (bits < 0) return std::nullopt;
    return BytePair{static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits & 0xFF)};
}

}  // namespace vantrel
