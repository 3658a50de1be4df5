// The root's named members read without the document's tree: as the tree would hold them.

#include "document/json_top_level_scalars.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace kavro_engine {
namespace {

// A name counts only directly under the root: the "format" inside "nested" below is dropped.
constexpr std::string_view kKeys[] = {"format", "width", "name"};

TEST(JsonTopLevelScalars, KeepsTheNamedMembersAsTheTreeWould)
{
    struct Case {
        const char* text;
        const char* fields; // the kept members, as JSON text
    };
    // A repeated member keeps its last value, so 7 then 8 gives 8. A named member that holds a
    // list or object is kept as an empty one of the same kind, and a root that is no object gives
    // null.
    const Case cases[] = {
        {R"({"format": 8, "width": 3, "other": [1, 2]})", R"({"format": 8, "width": 3})"},
        {R"({"format": 7, "format": 8})", R"({"format": 8})"},
        {R"({"width": [1, {"width": 9}], "nested": {"format": 1}})", R"({"width": []})"},
        {R"({"format": {"a": 1}, "name": "tall", "width": null})", R"({"format": {}, "name": "tall", "width": null})"},
        {R"({"width": -2.5, "format": true})", R"({"format": true, "width": -2.5})"},
        {R"({})", R"({})"},
        {R"([{"format": 8}])", "null"},
        {R"("format")", "null"},
    };
    for (const Case& c : cases) {
        ParsedJsonTree fields;
        readJsonTopLevelScalars(c.text, kKeys, fields);
        EXPECT_EQ(fields.document, nlohmann::json::parse(c.fields)) << c.text;
    }
}

TEST(JsonTopLevelScalars, TextThatIsNoJsonFailsWithTheLibrarysError)
{
    // In turn: a trailing comma, no text at all, text after the root's end, and a comment.
    for (const char* text : {R"({"format": 8,})", "", R"({"format": 8} x)", "// c\n{}"}) {
        ParsedJsonTree fields;
        EXPECT_THROW(readJsonTopLevelScalars(text, kKeys, fields), nlohmann::json::parse_error) << text;
    }
    ParsedJsonTree deep;
    // The brackets balance, so this is well-formed JSON and its nesting alone must cause the
    // error.
    EXPECT_THROW(readJsonTopLevelScalars(std::string(10'000, '[') + std::string(10'000, ']'), kKeys, deep),
                 nlohmann::json::parse_error);
}

} // namespace
} // namespace kavro_engine
