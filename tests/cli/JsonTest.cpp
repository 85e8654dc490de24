// The JSON writer: escapes, and the separators between values.
#include <gtest/gtest.h>

#include "Json.h"

namespace vantrel::cli {
namespace {

TEST(Json, StringsComeOutAsAscii) {
    struct Case {
        std::string_view text;
        std::string_view json;
    };
    for (const Case& c : {
             Case{"Faerie's Ring", "\"Faerie's Ring\""},
             Case{"Wolf\u00B4s Band", "\"Wolf\\u00b4s Band\""},
             Case{"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
             Case{"tab\tline\nend\r\b\f", "\"tab\\tline\\nend\\r\\b\\f\""},
             Case{std::string_view("\x01\x1F\x7F", 3), "\"\\u0001\\u001f\\u007f\""},
             Case{"\u20AC \U0001F600", "\"\\u20ac \\ud83d\\ude00\""},
             Case{std::string_view("\xB4 \xC3 \xE2\x82", 6), "\"\\ufffd \\ufffd \\ufffd\""},  // not UTF-8
             Case{std::string_view("\xC0\xAF \xED\xA0\x80", 6), "\"\\ufffd \\ufffd\""},      // overlong, surrogate
             Case{"", "\"\""},
         }) {
        // The cases share one expectation, so the trace tells which input failed.
        SCOPED_TRACE(std::string(c.text));
        EXPECT_EQ(JsonString(c.text), c.json);
    }
}

// Closing the inner object must bring back the outer one's state, or the comma before "empty"
// would be lost. The empty array shows that opening a container writes no separator.
TEST(Json, SeparatorsBetweenMembersAndItems) {
    JsonWriter json;
    json.BeginObject();
    json.Key("hero");
    json.BeginObject();
    json.Key("level");
    json.Number(16);
    json.Key("hp");
    json.Number(65535);
    json.EndObject();
    json.Key("empty");
    json.BeginArray();
    json.EndArray();
    json.Key("helmet");
    json.BeginArray();
    json.String("Nothing");
    json.String("Equipped");
    json.EndArray();
    json.EndObject();
    EXPECT_EQ(json.Text(), "{\"hero\": {\"level\": 16, \"hp\": 65535}, \"empty\": [], \"helmet\": [\"Nothing\", \"Equipped\"]}");
}

}  // namespace
}  // namespace vantrel::cli
