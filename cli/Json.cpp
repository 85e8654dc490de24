/*
 * Builds JSON text by appending to one string, with no tree in between. JsonString decodes UTF-8
 * one code point at a time and escapes it; JsonWriter puts brackets, commas and keys round the
 * values. Its value methods first call BeforeValue, which tells from the innermost open bracket
 * whether a comma is due. The caller must close what it opens and, in an object, call Key before
 * each value, as nothing here checks the order.
 */
#include "Json.h"

namespace vantrel::cli {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The next code point of `text` from `at`, which moves past it.
char32_t NextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at++);
    if (lead < 0x80) return lead;
    int length = 0;
    char32_t value = 0;
    char32_t least = 0;  // the smallest value of that length: anything less is overlong
    if ((lead & 0xE0) == 0xC0) { length = 1; value = lead & 0x1F; least = 0x80; }
    else if ((lead & 0xF0) == 0xE0) { length = 2; value = lead & 0x0F; least = 0x800; }
    else if ((lead & 0xF8) == 0xF0) { length = 3; value = lead & 0x07; least = 0x10000; }
    else return kReplacement;
    for (int k = 0; k < length; ++k) {
        // The offending byte stays unread and starts the next code point: the bytes C3 41 give
        // U+FFFD and then A.
        if (at >= text.size() || (byte(at) & 0xC0) != 0x80) return kReplacement;
        value = (value << 6) | (byte(at++) & 0x3F);
    }
    // A surrogate let through would be escaped alone and read back as half of a pair.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return kReplacement;
    return value;
}

void AppendUnit(std::string& out, unsigned unit) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(unit >> shift) & 0xF];
}

}  // namespace

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = NextCodePoint(text, at);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\b': out += "\\b"; break;
            case '\f': out += "\\f"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c >= 0x20 && c < 0x7F) {
                    out += static_cast<char>(c);
                } else if (c < 0x10000) {
                    AppendUnit(out, static_cast<unsigned>(c));
                } else {  // a surrogate pair
                    // U+1F600 leaves 0xF600, whose upper ten bits are 0x3D and lower ten 0x200, so
                    // the pair is d83d, de00.
                    const char32_t v = c - 0x10000;
                    AppendUnit(out, 0xD800 + static_cast<unsigned>(v >> 10));
                    AppendUnit(out, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
                }
        }
    }
    return out + "\"";
}

// Key has already written the comma for its pair, so the value after it only clears the flag.
// Outside all brackets no comma is written.
void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!empty_.empty()) {
        if (!empty_.back()) out_ += ", ";
        empty_.back() = false;
    }
}

void JsonWriter::Key(std::string_view key) {
    BeforeValue();
    out_ += JsonString(key) + ": ";
    afterKey_ = true;
}

void JsonWriter::String(std::string_view text) {
    BeforeValue();
    out_ += JsonString(text);
}

void JsonWriter::Number(std::int64_t value) {
    BeforeValue();
    out_ += std::to_string(value);
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    out_ += value ? "true" : "false";
}

void JsonWriter::Null() {
    BeforeValue();
    out_ += "null";
}

void JsonWriter::Open(char bracket) {
    BeforeValue();
    out_ += bracket;
    // Comes after BeforeValue, which must still see the enclosing bracket's flag.
    empty_.push_back(true);
}

void JsonWriter::Close(char bracket) {
    out_ += bracket;
    // Needs a matching Open, since pop_back on an empty vector is undefined.
    empty_.pop_back();
}

}  // namespace vantrel::cli
