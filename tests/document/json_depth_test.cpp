// JSON nesting depth: counted over the text before parsing, brackets inside strings ignored; a
// project nested too deep fails like any invalid project.

#include "document/json_depth.hpp"

#include "document/document_constants.hpp"
#include "document/project_file.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace kavro_engine {
namespace {

// All opening brackets come first, then all closing ones: nested(2) is "[[]]", and the bracket
// that opens level n stands at offset n - 1.
std::string nested(std::size_t depth, char open = '[', char close = ']')
{
    return std::string(depth, open) + std::string(depth, close);
}

TEST(JsonDepth, RefusesNestingPastTheLimitAtTheOpeningBracket)
{
    // Each level adds the five characters {"a": so the brace one past the limit stands at offset 5
    // * kJsonMaxNestingDepth, the place expected below.
    const std::string deepObject = [] {
        std::string text;
        for (std::size_t i = 0; i < kJsonMaxNestingDepth + 1; ++i)
            text += "{\"a\":";
        return text + "1" + std::string(kJsonMaxNestingDepth + 1, '}');
    }();
    const struct {
        const char* name;
        std::string text;
        // Offset of the first bracket past the limit, or nullopt when the text stays within it.
        std::optional<std::size_t> at;
    } cases[] = {
        {"at the limit", nested(kJsonMaxNestingDepth), std::nullopt},
        {"one past the limit", nested(kJsonMaxNestingDepth + 1), kJsonMaxNestingDepth},
        {"objects past the limit", deepObject, 5 * kJsonMaxNestingDepth},
        {"brackets in strings", "[\"" + nested(70000) + "\\\"[[[\"]", std::nullopt},
        {"siblings do not add up",
         [] {
             // Each sibling closes its two levels before the next one opens, so the depth peaks at
             // 3, although 2001 brackets are opened in all.
             std::string text = "[";
             for (int i = 0; i < 1000; ++i)
                 text += "[[]],";
             return text + "1]";
         }(),
         std::nullopt},
        {"very deep", nested(70000), kJsonMaxNestingDepth},
    };
    for (const auto& c : cases)
        EXPECT_EQ(jsonTooDeepAt(c.text), c.at) << c.name;

    EXPECT_NO_THROW(parseJsonText(nested(kJsonMaxNestingDepth)));
    // Caught by hand instead of with EXPECT_THROW because the message has to be looked at too.
    try {
        parseJsonText(nested(70000));
        ADD_FAILURE() << "no error";
    } catch (const nlohmann::json::parse_error& error) {
        EXPECT_NE(std::string(error.what()).find(kJsonTooDeepMessage), std::string::npos) << error.what();
    }
}

TEST(JsonDepth, DeepProjectFailsToLoadWithTheReason)
{
    test::TempDir dir;
    const auto path = dir / "deep.kavro";
    // The outer object is one level more, and the brackets balance, so the text is valid JSON
    // apart from its depth.
    test::writeFileText(path, R"({"scenes": )" + nested(70000, '[', ']') + "}");
    try {
        loadProject(path);
        ADD_FAILURE() << "no error";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find(kJsonTooDeepMessage), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace kavro_engine
