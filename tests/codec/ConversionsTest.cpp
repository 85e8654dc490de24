/*
 * Tables of inputs and expected results pin how field text becomes numbers and bytes. The hex
 * reader answers 0 for text it cannot read, while the two decimal readers return an empty
 * optional, which keeps a real zero apart from a refusal. One test chains the word display with
 * the byte-pair reader over the whole 16-bit range, so the two must change together.
 */
#include <gtest/gtest.h>

#include "Conversions.h"

namespace vantrel {
namespace {

TEST(HexToValue, ReadsTheLastEightHexDigits) {
    // Only the last eight digits count: "123456789" is read as 0x23456789, which is 591751049. One
    // "&H" in either case is dropped; a second one, a sign or a G turns the whole text into 0.
    const std::pair<const char*, std::int64_t> cases[] = {
        {"FF", 255},          {"ff", 255},         {"&HFF", 255},        {"&hff", 255},
        {"3E7", 999},         {"FFFF", 65535},     {"FFFFFFFF", 4294967295LL},
        {"80000000", 2147483648LL},                {"123456789", 591751049},
        {"", 0},              {"&H", 0},           {"G", 0},             {"12G4", 0},
        {"-1", 0},            {"&H&HFF", 0},       {"0", 0},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(HexToValue(text), value) << '"' << text << '"';
}

TEST(WordToText, ShowsTheWordUnsigned) {
    const std::pair<std::int16_t, std::int64_t> cases[] = {
        {0, 0}, {255, 255}, {32767, 32767}, {-32768, 32768}, {-1, 65535}, {-2, 65534},
    };
    for (const auto& [word, value] : cases) EXPECT_EQ(WordToText(word), value) << word;
}

TEST(DecimalToBytePair, GivesLowAndHighBytes) {
    struct Case {
        const char* text;
        std::uint8_t low, high;
    };
    // Low is the last two hex digits and high the first two, after padding to four: 999 is 03E7,
    // giving E7 and 03, while 100000 is 186A0, giving A0 and 18. Negatives use 32-bit two's
    // complement. Halves round to even: 2.5 gives 2, 3.5 gives 4.
    const Case cases[] = {
        {"0", 0x00, 0x00},      {"1", 0x01, 0x00},         {"255", 0xFF, 0x00},   {"256", 0x00, 0x01},
        {"999", 0xE7, 0x03},    {"4096", 0x00, 0x10},      {"65535", 0xFF, 0xFF}, {"-1", 0xFF, 0xFF},
        {"-99", 0x9D, 0xFF},    {"2.5", 0x02, 0x00},       {"3.5", 0x04, 0x00},   {"0.5", 0x00, 0x00},
        {"9.9", 0x0A, 0x00},    {"-0.6", 0xFF, 0xFF},      {"-0.5", 0x00, 0x00},  {"65536", 0x00, 0x10},
        {"100000", 0xA0, 0x18}, {"1000000000", 0x00, 0x3B}, {" 12 ", 0x0C, 0x00}, {"+7", 0x07, 0x00},
        {"2.50001", 0x03, 0x00}, {"007", 0x07, 0x00},      {".5", 0x00, 0x00},    {"1.", 0x01, 0x00},
        {"2147483647", 0xFF, 0x7F}, {"-2147483648", 0x00, 0x80}, {"-16777216", 0x00, 0xFF},
    };
    for (const auto& c : cases) {
        const auto pair = DecimalToBytePair(c.text);
        ASSERT_TRUE(pair.has_value()) << '"' << c.text << '"';
        EXPECT_EQ(pair->low, c.low) << '"' << c.text << '"';
        EXPECT_EQ(pair->high, c.high) << '"' << c.text << '"';
    }
}

TEST(DecimalToBytePair, RefusesTextThatIsNotANumberInRange) {
    for (const char* text : {"", " ", "abc", "12a", "-", ".", "1.2.3", "1e3", "2147483648", "-2147483649",
                             "99999999999999999999", "1,000", "--1", "0x10", "1:", ":"})
        EXPECT_FALSE(DecimalToBytePair(text).has_value()) << '"' << text << '"';
}

TEST(DecimalToBytePair, EveryLoadedWordSavesBackToItsOwnBytes) {
    for (int bits = 0; bits <= 0xFFFF; ++bits) {
        const auto shown = std::to_string(WordToText(static_cast<std::int16_t>(static_cast<std::uint16_t>(bits))));
        const auto pair = DecimalToBytePair(shown);
        // ASSERT stops at the first bad word instead of reporting up to 65536 of them.
        ASSERT_TRUE(pair.has_value()) << shown;
        ASSERT_EQ(pair->low, bits & 0xFF) << shown;
        ASSERT_EQ(pair->high, bits >> 8) << shown;
    }
}

TEST(ReadWholeNumber, TakesPlainDigitsUpToTheLimit) {
    EXPECT_EQ(ReadWholeNumber("0", 255), 0);
    EXPECT_EQ(ReadWholeNumber("255", 255), 255);
    EXPECT_EQ(ReadWholeNumber(" 42 ", 255), 42);
    EXPECT_EQ(ReadWholeNumber("0000000000012", 255), 12);
    EXPECT_EQ(ReadWholeNumber("256", 256), 256);
    // The limit itself is accepted, one more is not. Signs are refused here, and ":" is the
    // character right after "9" in ASCII, which catches a digit test that reaches too far.
    for (const char* text : {"256", "", "-1", "+1", "1.0", "x", "99999999999", "1:", ":"})
        EXPECT_FALSE(ReadWholeNumber(text, 255).has_value()) << '"' << text << '"';
}

}  // namespace
}  // namespace vantrel
