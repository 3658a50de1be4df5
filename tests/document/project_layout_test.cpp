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

} // namespace
} // namespace kavro_engine
