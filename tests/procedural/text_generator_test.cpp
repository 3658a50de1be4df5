/*
 * Checks the text generator from its parameters to the finished mesh. Most tests build a
 * definition, run it through a helper that records the progress reports, and look at the groups,
 * the mesh and the reports together. The expected sizes come from the glyph advances times a
 * scale, and the group ids from the positions of the characters. Cancelling works through the same
 * progress callback, so a test picks the moment by the number of the report.
 */
#include "procedural/procedural_asset_serializer.hpp"
#include "procedural/text_generator.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kavro_engine {
namespace {

// The text is set after extra has been moved in, so it wins over a "text" key in extra and the
// parameters always have one.
ProceduralAssetDefinition textDefinition(const std::string& text, nlohmann::json extra = nlohmann::json::object())
{
    ProceduralAssetDefinition definition;
    definition.generatorId = "text";
    definition.parameters = std::move(extra);
    definition.parameters["text"] = text;
    return definition;
}

struct Generated {
    ProceduralGenerationResult result;
    std::vector<GenerationProgress> reports;
};

// cancelAtReport counts from 0. The default -1 never matches, because the index of the report just
// stored is at least 0.
Generated generateText(const ProceduralAssetDefinition& definition, int cancelAtReport = -1)
{
    Generated generated;
    ProceduralGenerationContext context;
    context.progress = [&](const GenerationProgress& report) {
        // Stored before the answer is given, so the report that cancels the run is itself the last
        // one in the list.
        generated.reports.push_back(report);
        return static_cast<int>(generated.reports.size()) - 1 != cancelAtReport;
    };
    generated.result = TextGenerator().generate(definition, context);
    return generated;
}

std::vector<std::string> groupIds(const ProceduralGenerationResult& result)
{
    std::vector<std::string> ids;
    for (const SemanticGroup& group : result.semanticGroups)
        ids.push_back(group.id);
    return ids;
}

TEST(TextGenerator, ParametersAndValidation)
{
    // A number is no text and reads as empty, sizes are moved to the nearest limit (0 becomes
    // 0.05, 99 becomes 10), and the absent lineSpacing takes its default of 1.2.
    const TextParameters clamped = parseTextParameters({{"text", 5}, {"fontSize", 0}, {"letterSpacing", 99}});
    EXPECT_EQ(clamped.text, "");
    EXPECT_FLOAT_EQ(clamped.fontSize, 0.05f);
    EXPECT_FLOAT_EQ(clamped.letterSpacing, 10.0f);
    EXPECT_FLOAT_EQ(clamped.lineSpacing, 1.2f);
    EXPECT_FLOAT_EQ(parseTextParameters({{"fontSize", 50}}).fontSize, 20.0f);
    // Parameters that are not an object at all give the defaults instead of an error.
    EXPECT_FLOAT_EQ(parseTextParameters(nlohmann::json::array()).fontSize, 1.0f);

    const TextGenerator generator;
    EXPECT_EQ(generator.descriptor().id, "text");
    EXPECT_EQ(generator.descriptor().version, 3u);
    EXPECT_TRUE(generator.validate(textDefinition("hi")).empty());
    EXPECT_EQ(generator.validate(textDefinition(" \t\n\r ")),
              std::vector<std::string>{"Text content must contain a visible character"});
    ProceduralAssetDefinition tree = textDefinition("");
    tree.generatorId = "tree";
    // Validation lists both problems, in this order. Generating reports the first of them as its
    // error, as the last check shows.
    EXPECT_EQ(generator.validate(tree), (std::vector<std::string>{"Text generatorId must be 'text'",
                                                                  "Text content must contain a visible character"}));
    EXPECT_EQ(generateText(tree).result.error, "Text generatorId must be 'text'");
}

TEST(TextGenerator, PublishedDefaultsAreWhatMissingKeysReadAs)
{
    // Keeps two sources of the defaults in step: the published JSON and the values the parser
    // falls back to.
    const nlohmann::json defaults = textParameterDefaults();
    const TextParameters missing = parseTextParameters(nlohmann::json::object());
    EXPECT_FLOAT_EQ(defaults.at("fontSize").get<float>(), missing.fontSize);
    EXPECT_FLOAT_EQ(defaults.at("letterSpacing").get<float>(), missing.letterSpacing);
    EXPECT_FLOAT_EQ(defaults.at("lineSpacing").get<float>(), missing.lineSpacing);
}

TEST(TextGenerator, GroupsWordsAndGlyphs)
{
    const Generated generated = generateText(textDefinition("a b"));
    const ProceduralGenerationResult& result = generated.result;
    EXPECT_TRUE(result.succeeded());
    // Ids carry positions: in "a b" the b is at position 2, which gives word-0-2 and glyph-2.
    // Number 1 belongs to the space and is not used. A parent comes before its children.
    EXPECT_EQ(groupIds(result),
              (std::vector<std::string>{"text", "line-0", "word-0-0", "glyph-0", "word-0-2", "glyph-2"}));
    EXPECT_EQ(
        result.warnings,
        std::vector<std::string>{"Text uses baked DEZ table geometry generated from make_text_mesh.py --font table."});
    // The scale at the default font size of 1. From word to word the pen moves by a's advance of
    // 0.75 and the space's 0.5, so 1.25 / 1.5, about 0.83.
    const float s = 1.0f / 1.5f;
    // The space moves the pen by its advance and leaves no group.
    EXPECT_FLOAT_EQ(result.semanticGroups[4].minX - result.semanticGroups[2].minX, (0.75f + 0.5f) * s);
    EXPECT_EQ(result.semanticGroups[3].name, "Glyph 'a'");
    EXPECT_EQ(result.semanticGroups[3].parentId, "word-0-0");
    // The root group holds all the triangles, and the cluster lists have one entry for each
    // triangle or edge.
    EXPECT_EQ(result.semanticGroups[0].triangleIndices.size(), result.mesh.triangles.size());
    EXPECT_EQ(result.mesh.triangleClusters.size(), result.mesh.triangles.size());
    EXPECT_EQ(result.mesh.edgeClusters.size(), result.mesh.edges.size());

    // One report for the layout, one for each of the three characters, the space included, and one
    // at the end.
    ASSERT_EQ(generated.reports.size(), 5u);
    EXPECT_EQ(generated.reports.front().stage, "Preparing text layout");
    EXPECT_EQ(generated.reports[2].stage, "Building text glyphs");
    EXPECT_EQ(generated.reports[2].detail, " ");
    // The fraction is that of the characters already done: one of three when the space is
    // reported.
    EXPECT_FLOAT_EQ(generated.reports[2].fraction, 1.0f / 3.0f);
    EXPECT_EQ(generated.reports.back().stage, "Text generation complete");
}

TEST(TextGenerator, LinesAndCharacters)
{
    // Two-byte UTF-8 letters draw two "?" glyphs; capitals use the small letter's glyph.
    const ProceduralGenerationResult accent = generateText(textDefinition("\xC3\xA9")).result;
    const ProceduralGenerationResult question = generateText(textDefinition("??")).result;
    EXPECT_EQ(accent.mesh.vertices, question.mesh.vertices);
    // Bytes outside the table are named and reported as the "?" they draw, keeping every text valid UTF-8.
    const Generated utf8 = generateText(textDefinition("\xC3\xA9\x7F"));
    EXPECT_EQ(groupIds(utf8.result),
              (std::vector<std::string>{"text", "line-0", "word-0-0", "glyph-0", "glyph-1", "glyph-2"}));
    for (std::size_t g = 3; g < 6; ++g)
        EXPECT_EQ(utf8.result.semanticGroups[g].name, "Glyph '?'");
    for (std::size_t r = 1; r < 4; ++r)
        EXPECT_EQ(utf8.reports[r].detail, "?");
    // The question mesh holds two glyphs and this one three of the same, hence 3/2 of its
    // vertices.
    EXPECT_EQ(utf8.result.mesh.vertices.size(), 3 * question.mesh.vertices.size() / 2);
    EXPECT_EQ(generateText(textDefinition("H")).result.mesh.vertices,
              generateText(textDefinition("h")).result.mesh.vertices);

    const ProceduralGenerationResult trailing = generateText(textDefinition("ab\n")).result;
    EXPECT_EQ(groupIds(trailing),
              (std::vector<std::string>{"text", "line-0", "word-0-0", "glyph-0", "glyph-1", "line-1"}));
    // A line feed at the end still opens a line. Its group has no glyphs, and its width is zero.
    EXPECT_EQ(trailing.semanticGroups[5].minX, trailing.semanticGroups[5].maxX);

    // Widths 3 and 5 (s = 1) with a baseline distance of 1.2.
    const ProceduralGenerationResult two =
        generateText(textDefinition("aaaa\n????", {{"fontSize", 1.5}, {"lineSpacing", 0.8}})).result;
    // The numbers come from 4 * 0.75 = 3 for the a's, 4 * 1.25 = 5 for the question marks, and 1.5
    // * 0.8 = 1.2 between baselines. Lines are centred on x = 0, so they start at -1.5 and -2.5.
    const SemanticGroup& line0 = two.semanticGroups[1];
    // Searched by id, because its index depends on how many words and glyphs the first line has.
    const auto line1 = std::find_if(two.semanticGroups.begin(), two.semanticGroups.end(),
                                    [](const SemanticGroup& g) { return g.id == "line-1"; });
    ASSERT_NE(line1, two.semanticGroups.end());
    EXPECT_FLOAT_EQ(two.mesh.boundsWidth, 5.0f);
    EXPECT_FLOAT_EQ(line0.minX, -1.5f);
    EXPECT_FLOAT_EQ(line1->minX, -2.5f);
    // Both lines rest on their baselines, so the lowest points differ by the line distance. The
    // result is positive because later lines lie lower.
    EXPECT_NEAR(line0.minY - line1->minY, 1.2f, 1e-6f);
}

TEST(TextGenerator, CancellationKeepsWhatWasBuilt)
{
    // Report 0 is the layout report, which comes before any glyph, so the mesh is still empty.
    const Generated atStart = generateText(textDefinition("abc"), 0);
    EXPECT_TRUE(atStart.result.cancelled);
    EXPECT_TRUE(atStart.result.mesh.vertices.empty());
    // Reports 1 to 3 belong to a, b and c. Cancelling at c keeps the glyphs of a and b.
    const Generated atC = generateText(textDefinition("abc"), 3);
    EXPECT_TRUE(atC.result.cancelled);
    EXPECT_FALSE(atC.result.mesh.vertices.empty());
    EXPECT_EQ(atC.reports.back().detail, "c");
}

// The count that weighs a text is the mesh it builds: white space, line feeds, upper case and bytes
// outside the table included. A text past the budget is refused after the first report, in the tree's
// words, with nothing built.
TEST(TextGenerator, WeighsItsMeshBeforeBuildingIt)
{
    const std::string mixed = "Ab c\t~\n\n\xc3\xa9 !?\r_";
    const Generated built = generateText(textDefinition(mixed));
    ASSERT_EQ(built.result.error, "");
    // The count is a double, but it holds a whole number small enough to be exact, so comparing
    // for equality is sound.
    EXPECT_EQ(textVertexCount(mixed), static_cast<double>(built.result.mesh.vertices.size()));

    // With 100000 letters the budget of 2000000 is passed as soon as one "w" has more than 20
    // vertices.
    const std::string huge(100000, 'w');
    const Generated refused = generateText(textDefinition(huge));
    // Converted to an integer first, since std::to_string on a double would add six decimals that
    // the message does not have.
    const std::string count = std::to_string(static_cast<long long>(textVertexCount(huge)));
    EXPECT_EQ(refused.result.error,
              "Text is too large: an estimated " + count + " vertices exceed the budget of 2000000 vertices");
    EXPECT_FALSE(refused.result.cancelled);
    EXPECT_TRUE(refused.result.mesh.vertices.empty());
    EXPECT_TRUE(refused.result.semanticGroups.empty());
    ASSERT_EQ(refused.reports.size(), 1u);
    EXPECT_EQ(refused.reports[0].stage, "Preparing text layout");
}

} // namespace
} // namespace kavro_engine
