// A small writer of one-line JSON text: objects, arrays, strings, whole
// numbers, true, false and null. Strings come in as UTF-8 and go out as
// plain ASCII, every other character as a \u escape, so any reader in any
// locale gets the names exactly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::cli {

// `text` as a JSON string, quotes included. Bytes that are not valid
// UTF-8 become U+FFFD.
std::string JsonString(std::string_view text);

class JsonWriter {
public:
    void BeginObject() { Open('{'); }
    void EndObject() { Close('}'); }
    void BeginArray() { Open('['); }
    void EndArray() { Close(']'); }
    // The key of the next value in an object.
    void Key(std::string_view key);
    void String(std::string_view text);
    void Number(std::int64_t value);
    void Bool(bool value);
    void Null();

    const std::string& Text() const { return out_; }

private:
    void BeforeValue();
    void Open(char bracket);
    void Close(char bracket);

    std::string out_;
    std::vector<bool> empty_;  // per open bracket: nothing in it yet
    bool afterKey_ = false;
};

}  // namespace vantrel::cli
