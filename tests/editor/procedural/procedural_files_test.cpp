// File names, search folders, listings and cache counts of procedural assets and presets.

#include "editor/procedural/procedural_files.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <system_error>

namespace kavro_engine {
namespace {

using test::TempDir;
using test::writeFileText;

TEST(ProceduralFiles, DefaultParametersAreWrittenAsWidenedFloats)
{
    const nlohmann::json tree = defaultProceduralParameters("tree");
    EXPECT_EQ(tree.size(), 43u);
    // The dumped text is checked because equal numbers can be written differently: 0.72 held as a
    // float and widened prints as 0.7200000286102295, while the double 0.72 would print as 0.72.
    const std::string dumped = tree.dump();
    // Single-precision values widened to double, integers stay integers, keys sorted.
    EXPECT_NE(dumped.find("\"length\":0.7200000286102295"), std::string::npos) << dumped;
    EXPECT_NE(dumped.find("\"leafSize\":0.07999999821186066"), std::string::npos) << dumped;
    // The comma directly after the digit rules out 4.0.
    EXPECT_NE(dumped.find("\"levels\":4,"), std::string::npos) << dumped;
    // The division is done in float and widened afterwards. Dividing in double would give a
    // slightly different value and fail the exact comparison.
    EXPECT_EQ(tree.at("branchDistribution").get<double>(), static_cast<double>(10.0f / 17.0f));
    EXPECT_EQ(tree.at("shape"), "conical");
    EXPECT_TRUE(tree.at("lobes").is_number_integer());

    const nlohmann::json text = defaultProceduralParameters("text");
    // JSON numbers compare by value here, so this does not tell 1.0 from an integer 1.
    EXPECT_EQ(text, nlohmann::json::parse(R"({"text": "Kavro", "fontAssetId": "", "fontSize": 1.0,
        "letterSpacing": 0.0, "lineSpacing": 1.2000000476837158, "cornerCut": 0.11999999731779099})"));
    EXPECT_EQ(defaultProceduralParameters("Tree"), nlohmann::json::object()); // ids are case-sensitive
    EXPECT_EQ(defaultProceduralAssetName("tree"), "Tree");
    EXPECT_EQ(defaultProceduralAssetName("text"), "Text");
    // A generator without a name of its own gets its id back unchanged.
    EXPECT_EQ(defaultProceduralAssetName("rock"), "rock");
}

TEST(ProceduralFiles, SanitisesEveryByteOutsideTheSafeSet)
{
    // Letters, digits, the hyphen and the underscore stay. Every other byte becomes one
    // underscore, and runs are not merged, so "../x" turns into three underscores and an x.
    // Different names can therefore end up as the same file base.
    EXPECT_EQ(sanitizeFileBase("My Tree!"), "My_Tree_");
    EXPECT_EQ(sanitizeFileBase("a-b_C9"), "a-b_C9");
    EXPECT_EQ(sanitizeFileBase("../x"), "___x");
    EXPECT_EQ(sanitizeFileBase("\xC3\xA9t\xC3\xA9"), "__t__"); // each byte of a UTF-8 character
    EXPECT_EQ(sanitizeFileBase(""), "");
}

TEST(ProceduralFiles, FreeNamesStartAtTheGivenCounter)
{
    TempDir folder;
    const auto name = [&](std::optional<int> first) {
        return freeFileName(folder.path(), "Oak", ".kavro-preset.json", first).filename().string();
    };
    // The plain name is tried first when the counter starts at 1; a number is added only once that
    // name is taken.
    EXPECT_EQ(name(1), "Oak.kavro-preset.json");
    writeFileText(folder / "Oak.kavro-preset.json", "{}");
    EXPECT_EQ(name(1), "Oak_1.kavro-preset.json");
    // Starting at 2 gives Oak_2 although Oak_1 is still free: the search never looks below the
    // given counter.
    EXPECT_EQ(name(2), "Oak_2.kavro-preset.json");
    EXPECT_EQ(name(std::nullopt), "Oak.kavro-preset.json"); // no counter: the taken name itself
    // A folder of that name takes the name as well.
    std::filesystem::create_directories(folder / "Oak_1.kavro-preset.json");
    // The plain name and Oak_1 are both taken now, so the counter moves on to 2.
    EXPECT_EQ(name(1), "Oak_2.kavro-preset.json");
}

TEST(ProceduralFiles, SearchFoldersWalkEachStartUpToTheRoot)
{
    // Three starting folders are walked in turn, nearest folder first, and the user's folder comes
    // last. The trailing slash adds no extra step, and the detour through bin is resolved before
    // the walk.
    const std::vector<std::filesystem::path> folders =
        presetSearchFolders("tree", "/work/demo/", "/opt/kavro/bin/../lib", "/work", std::filesystem::path("/cfg"));
    // Folders reached from more than one start stay in the list: /presets/tree appears three times
    // and /work/presets/tree twice. Removing repeated files is left to listPresetFiles.
    const std::vector<std::filesystem::path> expected = {"/work/demo/presets/tree", "/work/presets/tree",
                                                         "/presets/tree",           "/opt/kavro/lib/presets/tree",
                                                         "/opt/kavro/presets/tree", "/opt/presets/tree",
                                                         "/presets/tree",           "/work/presets/tree",
                                                         "/presets/tree",           "/cfg/KavroEngine/presets/tree"};
    EXPECT_EQ(folders, expected);
    // Without the user's folder there is no fourth kind of folder.
    EXPECT_EQ(presetSearchFolders("tree", "/p", {}, {}, std::nullopt),
              (std::vector<std::filesystem::path>{"/p/presets/tree", "/presets/tree"}));
}

TEST(ProceduralFiles, ListingKeepsPresetAndDefinitionFilesOnce)
{
    TempDir root;
    const std::filesystem::path shared = root / "presets" / "tree";
    writeFileText(shared / "Oak.kavro-preset.json", "{}");
    writeFileText(shared / "Oak.kavro-proc.json", "{}");
    // Ends in .json but has neither of the two accepted double extensions, so it is left out.
    writeFileText(shared / "Oak.json", "{}");
    // A folder whose name looks like a preset file must not be listed.
    std::filesystem::create_directories(shared / "folder.kavro-preset.json");
    writeFileText(root / "demo" / "presets" / "tree" / "Oak.kavro-preset.json", "{}");

    // The shared folder is reached twice (through a detour the second time); equal names elsewhere stay.
    const std::vector<std::filesystem::path> listed = listPresetFiles(
        {root / "demo" / "presets" / "tree", shared, root / "demo" / ".." / "presets" / "tree", root / "missing"});
    // The missing folder adds nothing and raises no error. Files are the same only if their whole
    // normalised paths agree, so both copies of Oak.kavro-preset.json remain.
    const std::vector<std::filesystem::path> expected = {root / "demo" / "presets" / "tree" / "Oak.kavro-preset.json",
                                                         shared / "Oak.kavro-preset.json",
                                                         shared / "Oak.kavro-proc.json"};
    EXPECT_EQ(listed, expected);
}

TEST(ProceduralFiles, ListingOfNestedFoldersKeepsThePathOrder)
{
    TempDir root;
    const std::filesystem::path outer = root / "p";
    writeFileText(outer / "a.kavro-preset.json", "{}");
    writeFileText(outer / "z.kavro-preset.json", "{}");
    writeFileText(outer / "sub" / "b.kavro-preset.json", "{}");
    // The outer folder is searched with its subfolders, so b is found through both arguments but
    // listed once. It belongs between a and z because "sub" sorts between those names; appending
    // one folder's files after the other's would break this order.
    const std::vector<std::filesystem::path> expected = {
        outer / "a.kavro-preset.json", outer / "sub" / "b.kavro-preset.json", outer / "z.kavro-preset.json"};
    EXPECT_EQ(listPresetFiles({outer / "sub", outer}), expected);
    EXPECT_EQ(listPresetFiles({outer, outer / "sub" / "."}), expected);
}

TEST(ProceduralFiles, PresetPathOrderIsThePathOrder)
{
    // Separators sort below every byte, relative paths before rooted ones, runs of separators count once.
    const std::vector<std::filesystem::path> paths = {
        "",          "a",      "a/b",     "a-b", "a/b/",   "a//b",   "ab",       "a/b/c",      "/a",
        "/a/b",      "/",      "b",       "a.b", "/a-b/c", "/a/b-c", "\xc3\xa9", "z/\xc3\xa9", "a/",
        "presets/x", "preset", "presets", "./a", "a/./b",  "A",      "a b/c",    "/a/b/../c"};
    // Every path is compared with every other and with itself, using the standard path order as
    // the reference. A plain text comparison would put a-b before a/b, because the hyphen has a
    // lower code than the slash. By components "a" is a prefix of "a-b", so a/b comes first.
    for (const std::filesystem::path& a : paths) {
        for (const std::filesystem::path& b : paths)
            EXPECT_EQ(presetPathLess(a, b), a < b) << a << " < " << b;
    }
}

TEST(ProceduralFiles, ListingSkipsAnUnreadableFolder)
{
    TempDir root;
    writeFileText(root / "locked" / "Hidden.kavro-preset.json", "{}");
    writeFileText(root / "open" / "Oak.kavro-preset.json", "{}");
    std::filesystem::permissions(root / "locked", std::filesystem::perms::none);
    std::error_code probe;
    // Opening the folder is the real test, since root can read it whatever its permission bits
    // say. The error code overload reports failure without throwing.
    std::filesystem::directory_iterator readable(root / "locked", probe);
    if (!probe) {
        // Access is given back before the skip, which returns from the test, so that the temporary
        // folder can still be removed.
        std::filesystem::permissions(root / "locked", std::filesystem::perms::owner_all);
        GTEST_SKIP() << "the folder stays readable (running as root)";
    }
    std::vector<std::filesystem::path> listed;
    EXPECT_NO_THROW(listed = listPresetFiles({root / "locked", root / "open"}));
    EXPECT_EQ(listed, std::vector<std::filesystem::path>{root / "open" / "Oak.kavro-preset.json"});
    // The project-local test is lexical and reads nothing.
    EXPECT_TRUE(isPresetBelowProject(root / "locked" / "presets" / "x.kavro-preset.json", root / "locked", "/"));
    // Restored last, so that the project-local check above still ran against the locked folder.
    std::filesystem::permissions(root / "locked", std::filesystem::perms::owner_all);
}

TEST(ProceduralFiles, LocalPresetsLieBelowTheProjectPresetsFolder)
{
    struct Case {
        const char* preset;
        bool local;
    };
    // The comparison works on whole path components after detours are resolved. "presets-old"
    // merely begins with the same letters, and "presets/../Oak" ends up beside the presets folder,
    // so neither counts as local.
    const Case cases[] = {
        {"/work/demo/presets/tree/Oak.kavro-preset.json", true},
        {"/work/demo/presets/x/../tree/Oak.kavro-preset.json", true},
        {"presets/tree/Oak.kavro-preset.json", true}, // against the working folder /work/demo
        {"/work/demo/presets/../Oak.kavro-preset.json", false},
        {"/work/presets/tree/Oak.kavro-preset.json", false},
        {"/work/demo/presets-old/Oak.kavro-preset.json", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isPresetBelowProject(c.preset, "/work/demo", "/work/demo"), c.local) << c.preset;
}

TEST(ProceduralFiles, ObjNamesCarryTheIdPrefix)
{
    // The name is sanitised and followed by the first eight characters of the id:
    // "asset-3fa2c9d0e1" gives "asset-3f". A shorter id such as "abc" is used whole.
    EXPECT_EQ(proceduralObjFileName("Oak tree", "asset-3fa2c9d0e1"), "Oak_tree_asset-3f.obj");
    EXPECT_EQ(proceduralObjFileName("", "abc"), "procedural_abc.obj");
    // Both parts of the double extension are removed, where a single stem() would leave "Big
    // Oak.kavro-preset". The space stays, so this stem is not sanitised.
    EXPECT_EQ(presetFileStem("/x/Big Oak.kavro-preset.json"), "Big Oak");
}

TEST(ProceduralFiles, CacheStatisticsCountExactExtensions)
{
    TempDir project;
    // A project without a cache folder counts as zero and is not an error.
    EXPECT_EQ(cacheStatistics(project.path()).pngFiles, 0u);
    EXPECT_EQ(cacheStatistics(project.path()).meshFiles, 0u);

    writeFileText(project / "cache" / "previews" / "a" / "thumbnail.png", "");
    writeFileText(project / "cache" / "previews" / "a" / "thumbnail.PNG", "");
    writeFileText(project / "cache" / "previews" / "a" / "metadata.json", "");
    writeFileText(project / "cache" / "preset-previews" / "1" / "thumbnail.png", "");
    writeFileText(project / "cache" / "draft-previews" / "2" / "deep" / "thumbnail.png", "");
    writeFileText(project / "cache" / "other" / "thumbnail.png", "");
    writeFileText(project / "cache" / "procedural" / "a" / "latest.kavro-mesh", "");
    writeFileText(project / "cache" / "procedural" / "a" / "tmp" / "part.kavro-mesh.tmp", "");
    const CacheStatistics statistics = cacheStatistics(project.path());
    // Counted are the pictures below previews, preset-previews and draft-previews, the last one in
    // a nested folder. The upper-case extension and the picture under cache/other are left out.
    EXPECT_EQ(statistics.pngFiles, 3u);
    // The last extension decides, so part.kavro-mesh.tmp is a .tmp file and not a mesh.
    EXPECT_EQ(statistics.meshFiles, 1u);
}

} // namespace
} // namespace kavro_engine
