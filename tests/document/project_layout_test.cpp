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
    const std::string longest(kLongestIdInFileName, 'k');
    EXPECT_EQ(cacheFolderNameForId(longest), longest);

    std::set<std::string> names;
    for (const std::string& id :
         {longest + "k", std::string(300, 'k'), std::string(300, 'j'), std::string(4096, 'k')}) {
        const std::string name = cacheFolderNameForId(id);
        EXPECT_EQ(name, hashedNameForId(id)) << id.size();
        EXPECT_EQ(proceduralCacheRelativeFolder(id).filename().string(), name);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 4u);
}

// Hashed names are a space of their own: an id that spells one (the hashed name of a long id, of a
// hostile id, or any other "hashed-" id) never names the folder of the id whose hash it spells.
TEST(ProjectLayout, AnIdSpelledAsAHashedNameNeverMeetsTheIdItNames)
{
    const std::string longId(300, 'k');
    // Windows' names ignore case, so a prefix in capitals counts too.
    const std::string cases[] = {hashedNameForId(longId), hashedNameForId("../x"), "hashed-", "hashed-folder",
                                 "HASHED-" + hashedNameForId(longId).substr(7)};
    std::set<std::string> names = {cacheFolderNameForId(longId), cacheFolderNameForId("../x")};
    for (const std::string& id : cases) {
        const std::string name = cacheFolderNameForId(id);
        EXPECT_EQ(name, hashedNameForId(id)) << id;
        EXPECT_TRUE(names.insert(name).second) << id << " meets another id's folder";
    }
    EXPECT_EQ(cacheFolderNameForId("hashed_folder"), "hashed_folder");
    EXPECT_EQ(cacheFolderNameForId("my-hashed-folder"), "my-hashed-folder");
}

} // namespace
} // namespace kavro_engine
