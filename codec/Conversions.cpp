/*
 * Turns field text into numbers and bytes, and hexadecimal text into a value. The decimal readers
 * try a short path for one to nine bare digits first and fall back to trimming and closer checks.
 * A word's text goes through ReadNumber, whose signed result is then cut into two bytes. Nothing
 * here keeps state, and text that cannot be read gives an empty optional, or 0 from the
 * hexadecimal reader.
 */
#include "Conversions.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>

namespace vantrel {
namespace {

// The cast matters: isxdigit is undefined for a negative char other than EOF.
bool IsHexDigit(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Expects a character that already passed IsHexDigit; others give a meaningless number.
int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    return std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
}

int HexPair(std::string_view two) { return HexDigitValue(two[0]) * 16 + HexDigitValue(two[1]); }

std::string_view Trim(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// True for empty text, so ReadNumber has to reject a missing whole part and fraction itself.
bool AllDigits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string_view StripLeadingZeros(std::string_view digits) {
    while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
    return digits;
}

// The value of one to nine plain decimal digits, the text a field nearly
// always holds; none for any other text, which takes the full reading.
std::optional<int> PlainDigits(std::string_view text) {
    // Nine digits reach at most 999,999,999, so the sum below cannot overflow an int.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

std::int64_t HexToValue(std::string_view text) {
    if (text.size() >= 2 && text[0] == '&' && std::toupper(static_cast<unsigned char>(text[1])) == 'H')
        text.remove_prefix(2);
    // Seven zeros plus at least one digit make eight or more characters: "1F" becomes "0000001F"
    // after the cut, giving 31.
    std::string eight = "0000000";
    eight.append(text);
    if (eight.size() < 8) return 0;  // nothing after the prefix
    eight.erase(0, eight.size() - 8);
    for (char c : eight)
        if (!IsHexDigit(c)) return 0;
    const int d = HexPair(eight.substr(0, 2));
    const int c = HexPair(eight.substr(2, 2));
    const int b = HexPair(eight.substr(4, 2));
    const int a = HexPair(eight.substr(6, 2));
    const std::int32_t high = d * 256 + c;  // never above 65,535
    // Widened before multiplying, since 65,535 * 65,536 does not fit in 32 bits.
    return (static_cast<std::int64_t>(high) * 65536 + b * 256) + a;
}

std::optional<std::int32_t> ReadNumber(std::string_view text) {
    if (const auto plain = PlainDigits(text)) return *plain;
    text = Trim(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const auto point = text.find('.');
    std::string_view whole = text.substr(0, point);
    std::string_view fraction = point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if (!AllDigits(whole) || !AllDigits(fraction)) return std::nullopt;

    whole = StripLeadingZeros(whole);
    if (whole.size() > 10) return std::nullopt;  // beyond any 32-bit value
    std::uint64_t magnitude = 0;
    for (char c : whole) magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');

    // Round to the nearest whole number; exactly halfway goes to the even one.
    if (!fraction.empty()) {
        // Starts past the first digit; for a one-digit fraction this finds nothing. So "2.5" gives
        // 2, "3.5" gives 4 and "2.51" gives 3.
        const bool beyondHalf = fraction.find_first_not_of('0', 1) != std::string_view::npos;
        if (fraction[0] > '5' || (fraction[0] == '5' && (beyondHalf || magnitude % 2 == 1))) ++magnitude;
    }

    // Checked after rounding: "2147483647.5" rounds up to 2,147,483,648 and is refused, while the
    // same magnitude with a minus sign fits.
    const std::uint64_t limit = negative ? 2147483648ULL : 2147483647ULL;
    if (magnitude > limit) return std::nullopt;
    return static_cast<std::int32_t>(negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude));
}

std::optional<int> ReadWholeNumber(std::string_view text, int max) {
    auto value = PlainDigits(text);
    // Leading zeros go first, so padded text such as "0000000012" still fits the nine-digit limit.
    if (!value) value = PlainDigits(StripLeadingZeros(Trim(text)));
    if (!value || *value > max) return std::nullopt;
    return value;
}

std::optional<BytePair> DecimalToBytePair(std::string_view text) {
    const auto n = ReadNumber(text);
    if (!n) return std::nullopt;
    const auto u = static_cast<std::uint32_t>(*n);  // two's complement: n + 4,294,967,296 for negative n
    // Four digits at least, else as many as the value needs.
    const int digits = std::max(4, (static_cast<int>(std::bit_width(u)) + 3) / 4);
    // For 70,000 (hex 11170) there are five digits, so the shift is 12: high is 0x11 and low 0x70,
    // and the middle digit is dropped.
    return BytePair{static_cast<std::uint8_t>((u >> (4 * (digits - 2))) & 0xFF), static_cast<std::uint8_t>(u & 0xFF)};
}

}  // namespace vantrel
