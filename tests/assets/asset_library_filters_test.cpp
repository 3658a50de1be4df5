// The Asset Library's chips (fixed kinds, then generator ids from the registry and the project),
// the key matching rule, preset captions and whitespace trimming.

#include "assets/asset_library_filters.hpp"
#include "document/utf8_path.hpp"

#include "procedural/arbaro_tree_generator.hpp"
#include "procedural/procedural_generator_registry.hpp"
#include "procedural/text_generator.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace kavro_engine {
namespace {

// Checks the filter logic on in-memory records and plain strings; no asset file is opened.
// makeAsset builds records with a kind and a generator id, which go either through
// buildAssetFilterChips, together with an optional registry, or one at a time through
// assetMatchesFilterKey. The chip tests fix order, labels and colours by index, so a new fixed
// kind shifts the generator chips behind it. The last two tests cover string helpers that need no
// project.
AssetRecord makeAsset(AssetKind type, std::string generatorId = {})
{
    AssetRecord asset;
    asset.id = "asset";
    asset.type = type;
    asset.generatorId = std::move(generatorId);
    return asset;
}

// Compares channel by channel with gtest's float tolerance and prints the chip key, so a failure
// inside a run of similar checks names its chip.
void expectColor(const Color4& actual, const Color4& expected, const std::string& key)
{
    EXPECT_FLOAT_EQ(actual.r, expected.r) << key;
    EXPECT_FLOAT_EQ(actual.g, expected.g) << key;
    EXPECT_FLOAT_EQ(actual.b, expected.b) << key;
    EXPECT_FLOAT_EQ(actual.a, expected.a) << key;
}

TEST(AssetFilterChips, FixedKindsThenSortedGeneratorIdsInColourCycle)
{
    ProceduralGeneratorRegistry registry;
    registry.registerGenerator(std::make_shared<ArbaroTreeGenerator>());
    registry.registerGenerator(std::make_shared<TextGenerator>());
    Project project;
    // "oak" twice, "tree" also from the registry, an empty id and a non-procedural generator id ignored.
    project.assets = {makeAsset(AssetKind::Procedural, "oak"), makeAsset(AssetKind::Procedural, "tree"),
                      makeAsset(AssetKind::Procedural, "oak"), makeAsset(AssetKind::Procedural),
                      makeAsset(AssetKind::Obj, "pine")};

    // The project gives oak and tree, the registry adds text, and tree occurs in both: three
    // sorted ids after the eight fixed chips make eleven.
    const std::vector<AssetFilterChip> chips = buildAssetFilterChips(project, &registry);
    const std::vector<std::pair<std::string, std::string>> expected = {{"type:obj", "OBJ"},
                                                                       {"type:gltf", "GLTF"},
                                                                       {"type:image", "IMAGE"},
                                                                       {"type:svg", "SVG"},
                                                                       {"type:audio", "AUDIO"},
                                                                       {"type:depth", "DEPTH"},
                                                                       {"type:procedural", "PROCEDURAL"},
                                                                       {"type:other", "OTHER"},
                                                                       {"generator:oak", "OAK"},
                                                                       {"generator:text", "TEXT"},
                                                                       {"generator:tree", "TREE"}};
    // Has to stop the test on a mismatch, because the loop runs to chips.size() and would index
    // past the end of expected.
    ASSERT_EQ(chips.size(), expected.size());
    for (std::size_t i = 0; i < chips.size(); ++i) {
        EXPECT_EQ(chips[i].key, expected[i].first);
        EXPECT_EQ(chips[i].label, expected[i].second);
    }
    expectColor(chips[0].color, {0.25f, 0.48f, 0.78f, 1.0f}, chips[0].key);
    expectColor(chips[7].color, {0.48f, 0.48f, 0.48f, 1.0f}, chips[7].key);
    expectColor(chips[8].color, {0.78f, 0.32f, 0.30f, 1.0f}, chips[8].key);
    expectColor(chips[9].color, {0.70f, 0.40f, 0.72f, 1.0f}, chips[9].key);
    expectColor(chips[10].color, {0.40f, 0.62f, 0.36f, 1.0f}, chips[10].key);

    // A null registry is allowed and leaves only the project's ids. Tree moves from index 10 to 9
    // and takes the colour text had there, so a generator's colour follows its position, not its
    // id.
    const std::vector<AssetFilterChip> withoutRegistry = buildAssetFilterChips(project, nullptr);
    ASSERT_EQ(withoutRegistry.size(), 10u);
    EXPECT_EQ(withoutRegistry[8].key, "generator:oak");
    EXPECT_EQ(withoutRegistry[9].key, "generator:tree");
    expectColor(withoutRegistry[9].color, {0.70f, 0.40f, 0.72f, 1.0f}, withoutRegistry[9].key);
}

TEST(AssetFilterChips, GeneratorColoursWrapAfterFour)
{
    Project project;
    for (const char* id : {"a", "b", "c", "d", "e"})
        project.assets.push_back(makeAsset(AssetKind::Procedural, id));
    const std::vector<AssetFilterChip> chips = buildAssetFilterChips(project, nullptr);
    // Eight fixed chips plus five generators give 13. Chip 12 is generator number 4 counted from
    // zero, and 4 % 4 = 0 brings back the colour of chip 8.
    ASSERT_EQ(chips.size(), 13u);
    expectColor(chips[12].color, chips[8].color, chips[12].key);
}

TEST(AssetFilterKey, MatchesByKindGroupAndExactGenerator)
{
    struct Case {
        const char* key;
        AssetKind kind;
        const char* generatorId;
        bool matches;
    };
    // Generator ids must match whole and in the same letter case, and only on procedural assets. A
    // key that names no known group, such as "misc" or "type:nothing", filters nothing out.
    const Case cases[] = {
        {"type:audio", AssetKind::Wav, "", true},
        {"type:audio", AssetKind::Mp3, "", true},
        {"type:audio", AssetKind::Obj, "", false},
        {"type:image", AssetKind::Raster, "", true},
        {"type:depth", AssetKind::DepthSequence, "", true},
        {"type:other", AssetKind::Unknown, "", true},
        {"type:other", AssetKind::Obj, "", false},
        {"type:other", AssetKind::Procedural, "", false},
        {"type:gltf", AssetKind::Obj, "", false},
        {"generator:tree", AssetKind::Procedural, "tree", true},
        {"generator:tree", AssetKind::Procedural, "Tree", false},
        {"generator:tree", AssetKind::Procedural, "tree2", false},
        {"generator:tree", AssetKind::Obj, "tree", false},
        {"generator:", AssetKind::Procedural, "", true},
        {"misc", AssetKind::Obj, "", true},
        {"misc", AssetKind::Unknown, "", true},
        {"type:nothing", AssetKind::Svg, "", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(assetMatchesFilterKey(makeAsset(c.kind, c.generatorId), c.key), c.matches)
            << c.key << " " << assetKindName(c.kind) << " " << c.generatorId;
    }
}

TEST(PresetDisplayName, DropsPresetSuffixElseTakesStem)
{
    struct Case {
        const char* path;
        const char* name;
    };
    // The long suffix goes as a unit and only at the end, so "big.oak" keeps its dot. The bare
    // suffix gives an empty name, where a plain stem would leave ".kavro-preset".
    const Case cases[] = {
        {"presets/oak.kavro-preset.json", "oak"},
        {"oak.json", "oak"},
        {"big.oak.kavro-preset.json", "big.oak"},
        {"x.kavro-preset.json", "x"},
        {".kavro-preset.json", ""},
        {"/shared/Eiche \xC3\xA4.kavro-preset.json", "Eiche \xC3\xA4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(presetDisplayName(pathFromUtf8(c.path)), c.name) << c.path;
}

TEST(TrimWhitespace, CutsTheSixWhitespaceBytesAtBothEnds)
{
    // The space between a and b stays, since only the two ends are cut.
    EXPECT_EQ(trimWhitespace(" \t a b \r\n\v\f"), "a b");
    EXPECT_EQ(trimWhitespace("   "), "");
    EXPECT_EQ(trimWhitespace(""), "");
    EXPECT_EQ(trimWhitespace("Tree"), "Tree");
    // C2 A0 is the UTF-8 no-break space; cutting its A0 byte alone would leave a broken sequence.
    EXPECT_EQ(trimWhitespace("\xC2\xA0x\xC2\xA0"), "\xC2\xA0x\xC2\xA0"); // only ASCII whitespace is cut
}

} // namespace
} // namespace kavro_engine
