// Cache paths made from asset ids stay below the cache folder whatever the id holds.

#include "document/project_layout.hpp"

#include "document/path_inside_folder.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace kavro_engine {
namespace {

TEST(ProjectLayout, AnIdThatIsNoPlainFileNameGetsAHashedCacheFolder)
{
    EXPECT_EQ(proceduralMeshCacheRelativePath("asset-tree").generic_string(),
              "cache/procedural/asset-tree/latest.kavro-mesh");

    const std::string hostile[] = {"../../outside/x", "..", ".", "", "a/b", "/etc", "c:\\x", std::string("a\0b", 3)};
    std::set<std::string> names;
    const std::filesystem::path project = "/projects/demo";
    const std::filesystem::path procedural = project / "cache" / "procedural";
    for (const std::string& id : hostile) {
        const std::string name = cacheFolderNameForId(id);
        EXPECT_TRUE(name.starts_with("hashed-")) << name;
        EXPECT_EQ(name.size(), 7u + 16u);
        EXPECT_TRUE(isPlainFileName(name));
        names.insert(name);
        const std::filesystem::path folder = project / proceduralCacheRelativeFolder(id);
        EXPECT_EQ(folder.parent_path(), procedural) << folder;
        EXPECT_TRUE(isPathInsideFolder(project / proceduralMeshCacheRelativePath(id), procedural));
    }
    EXPECT_EQ(names.size(), std::size(hostile)) << "distinct ids keep distinct folders";
}

TEST(ProjectLayout, AnIdTooLongForAFileNameGetsAHashedCacheFolder)
{
    // Kept as it is up to the length where the longest name built from it still takes 255 bytes.
    const std::string longest(237, 'k');
    EXPECT_EQ(cacheFolderNameForId(longest), longest);
    EXPECT_EQ(longest.size() + std::string(".raster-trace.json").size(), 255u);

    std::set<std::string> names;
    for (const std::string& id :
         {longest + "k", std::string(300, 'k'), std::string(300, 'j'), std::string(4096, 'k')}) {
        const std::string name = cacheFolderNameForId(id);
        EXPECT_TRUE(name.starts_with("hashed-")) << id.size();
        EXPECT_EQ(name.size(), 7u + 16u);
        EXPECT_EQ(proceduralCacheRelativeFolder(id).filename().string(), name);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 4u);
}

} // namespace
} // namespace kavro_engine
