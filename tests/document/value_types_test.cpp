/*
 * Checks how vectors, colours and transforms are read from JSON, how the general number and key
 * readers treat odd input, and how a whole document is written as text. Failed reads are turned
 * into message strings, so one table can hold good and bad input side by side, with an empty
 * message standing for success. Messages are compared by a part they contain. The last tests go
 * the other way, from values to text, and cover what JSON cannot express: non-finite floats are
 * replaced and invalid UTF-8 makes the write fail.
 */
#include "document/json_document.hpp"
#include "document/json_rules.hpp"
#include "document/value_types.hpp"

#include "support/record_json.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace kavro_engine {
namespace {

using nlohmann::json;

// Runs a reader and returns the message it failed with, or "" when it succeeded.
template <class Reader> std::string failureOf(Reader&& reader)
{
    // An exception not derived from std::exception passes through and fails the test by itself.
    // The returned copy of the text is needed because the error object is gone after the handler.
    try {
        reader();
    } catch (const std::exception& error) {
        return error.what();
    }
    return {};
}

// An empty part is found in any text, so a success case checked with this would pass whatever the
// message. The tables therefore compare with "" separately.
bool contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

TEST(ValueTypes, ShapesAndTheirMessages)
{
    struct Case {
        const char* text;
        const char* expected; // "" means the read succeeds
    };
    const Case vec3Cases[] = {
        {"[1, 2, 3]", ""},
        {"[1, 2]", "Vec3 must be an array of 3 numbers"},
        {"[1, 2, 3, 4]", "Vec3 must be an array of 3 numbers"},
        {"{\"x\": 1}", "Vec3 must be an array of 3 numbers"},
        {"[1, \"2\", 3]", "type must be number, but is string"},
        {"[1, null, 3]", "type must be number, but is null"},
    };
    const Case colorCases[] = {
        {"[0.1, 0.2, 0.3, 1]", ""},
        {"[0.1, 0.2, 0.3]", "Color4 must be an array of 4 numbers"},
        {"\"red\"", "Color4 must be an array of 4 numbers"},
    };
    // The second argument is there for its type alone: decltype turns it into the record to read,
    // so one lambda serves both tables.
    auto check = [](const auto& cases, auto record) {
        using Record = decltype(record);
        for (const Case& c : cases) {
            const std::string message = test::readFailure<Record>(c.text);
            // This looks at the first character, because comparing the pointer with "" would
            // compare addresses and not text.
            if (*c.expected == 0) {
                EXPECT_EQ(message, "") << c.text;
            } else {
                EXPECT_TRUE(contains(message, c.expected)) << c.text << " gave " << message;
            }
        }
    };
    check(vec3Cases, Vec3{});
    check(colorCases, Color4{});
}

TEST(ValueTypes, TransformNeedsAllThreeKeys)
{
    Transform transform;
    const json full = json::parse(R"({"position": [1, 2, 3], "rotation": [0, 0.5, 0], "scale": [2, 2, 2]})");
    from_json(full, transform);
    EXPECT_EQ(transform.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(transform.rotation, (Vec3{0, 0.5f, 0}));
    EXPECT_EQ(transform.scale, (Vec3{2, 2, 2}));

    // The keys are removed from a copy, so the failure can come from nothing but the absent scale.
    // Unlike the optional keys of other records, a transform has no default for a missing part.
    json missingScale = full;
    missingScale.erase("scale");
    EXPECT_TRUE(contains(failureOf([&] { from_json(missingScale, transform); }), "key 'scale' not found"));
    EXPECT_TRUE(contains(failureOf([&] { from_json(json::array(), transform); }), "cannot use at() with array"));
}

TEST(JsonRules, NumbersTruncateAndRefuseOtherTypes)
{
    struct Case {
        const char* text;
        int expected;
        const char* error;
    };
    // Fractions are cut towards zero, so -59.9 gives -59 where rounding down would give -60.
    // Numbers outside the range stop at its ends, since converting such a double to int directly
    // is undefined. Booleans count as 1 and 0, but a number inside a string is refused.
    const Case cases[] = {
        {"59.9", 59, ""},
        {"-59.9", -59, ""},
        {"true", 1, ""},
        {"false", 0, ""},
        {"1e300", std::numeric_limits<int>::max(), ""},
        {"-1e300", std::numeric_limits<int>::lowest(), ""},
        {"\"60\"", 0, "type must be number, but is string"},
        {"null", 0, "type must be number, but is null"},
        {"[1]", 0, "type must be number, but is array"},
    };
    for (const Case& c : cases) {
        int value = 0;
        const std::string message = failureOf([&] { readNumber(json::parse(c.text), value); });
        if (*c.error == 0) {
            EXPECT_EQ(message, "") << c.text;
            EXPECT_EQ(value, c.expected) << c.text;
        } else {
            EXPECT_TRUE(contains(message, c.error)) << c.text << " gave " << message;
        }
    }
    // The starting value 0.5 is neither of the two results, so both reads are seen to write.
    float floatValue = 0.5f;
    readNumber(json::parse("true"), floatValue);
    EXPECT_EQ(floatValue, 1.0f);
    readNumber(json::parse("false"), floatValue);
    EXPECT_EQ(floatValue, 0.0f);
    uint32_t unsignedValue = 7;
    // A negative number is an error for an unsigned target, not wrapped to 4294967295, and the
    // failed read must leave the earlier 7 in place.
    EXPECT_NE(failureOf([&] { readNumber(json::parse("-1"), unsignedValue); }), "");
    EXPECT_EQ(unsignedValue, 7u);
    int64_t big = 0;
    // This is 2^53 + 1, the first whole number a double cannot hold. Read by way of a double it
    // would come back as 9007199254740992, so integers need their own path.
    readNumber(json::parse("9007199254740993"), big);
    EXPECT_EQ(big, 9007199254740993LL);
}

TEST(JsonRules, OptionalRequiredAndIfPresentKeys)
{
    const json object = json::parse(R"({"count": 3, "name": "a", "nothing": null})");
    int count = 0;
    readRequired(object, "count", count);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(contains(failureOf([&] { readRequired(object, "missing", count); }), "key 'missing' not found"));

    std::string name = "keep";
    // An absent key overwrites the target with the fallback, so "keep" is lost. A key that holds
    // null counts as present and fails with a type error.
    readOptional(object, "absent", name, std::string("fallback"));
    EXPECT_EQ(name, "fallback");
    EXPECT_TRUE(contains(failureOf([&] { readOptional(object, "nothing", name, std::string()); }),
                         "type must be string, but is null"));
    EXPECT_TRUE(
        contains(failureOf([&] { readOptional(json::array(), "count", count, 0); }), "cannot use value() with array"));

    // In contrast to readOptional, an absent key leaves the target untouched, so the caller's
    // value acts as the default.
    name = "keep";
    readIfPresent(object, "absent", name);
    EXPECT_EQ(name, "keep");
    readIfPresent(object, "name", name);
    EXPECT_EQ(name, "a");
}

TEST(JsonDocument, WritesSortedIndentedShortestFloats)
{
    json document = json::object();
    // The keys are added out of order on purpose; the expected text has them sorted by name.
    document["schemaVersion"] = 11;
    document["scenes"] = json::array();
    document["color"] = Color4{0.42f, 0.38f, 0.32f, 1.0f};
    // A float is widened to double before it is written, so 0.004f shows the digits of its exact
    // neighbour, 0.004000000189989805. 0.5 is exact in binary and stays short.
    document["small"] = 0.004f;
    document["half"] = 0.5f;
    document["empty"] = json::object();
    document["name"] = "Äpfel";
    const std::string expected = "{\n"
                                 "  \"color\": [\n"
                                 "    0.41999998688697815,\n"
                                 "    0.3799999952316284,\n"
                                 "    0.3199999928474426,\n"
                                 "    1.0\n"
                                 "  ],\n"
                                 "  \"empty\": {},\n"
                                 "  \"half\": 0.5,\n"
                                 "  \"name\": \"Äpfel\",\n"
                                 "  \"scenes\": [],\n"
                                 "  \"schemaVersion\": 11,\n"
                                 "  \"small\": 0.004000000189989805\n"
                                 "}\n";
    EXPECT_EQ(writeJsonDocument(document), expected);
}

TEST(JsonDocument, NonFiniteFloatsAreWrittenAsNumbersAndReadBack)
{
    json document = json::object();
    // JSON has no form for these values and the library would write them as null, which the number
    // reader refuses. The document could then be saved but not opened again.
    document["position"] = Vec3{std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity()};
    const std::string text = writeJsonDocument(document);
    EXPECT_EQ(text.find("null"), std::string::npos);
    // Starting from ones shows that the 0 expected for NaN was really read and is not a leftover.
    Vec3 readBack{1, 1, 1};
    from_json(json::parse(text).at("position"), readBack);
    // NaN as 0, the infinities as the largest float of their sign.
    const float largest = std::numeric_limits<float>::max();
    EXPECT_EQ(readBack, (Vec3{0, largest, -largest}));
}

TEST(JsonDocument, InvalidUtf8FailsTheWrite)
{
    json document = json::object();
    // The byte 0xFF cannot occur in UTF-8. The write has to fail with an error instead of putting
    // out text that is not valid JSON.
    document["name"] = std::string("bad \xff text");
    EXPECT_TRUE(contains(failureOf([&] { (void)writeJsonDocument(document); }), "invalid UTF-8"));
}

} // namespace
} // namespace kavro_engine
