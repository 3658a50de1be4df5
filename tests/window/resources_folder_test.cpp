// The search for the folder that holds "fonts" and "themes".

#include "platform/executable_path.hpp"
#include "support/temp_dir.hpp"
#include "window/gui_context.hpp"

#include <gtest/gtest.h>

namespace kavro_engine::test {
namespace {

void makeResources(const std::filesystem::path& folder, bool withThemes = true)
{
    std::filesystem::create_directories(folder / "fonts");
    if (withThemes) std::filesystem::create_directories(folder / "themes");
}

TEST(ResourcesFolder, SearchesBaseThenItsResourcesFormsInOrder)
{
    struct Case {
        const char* resources; // folder made under the temporary root
        const char* base;      // base passed in, relative to the root
        const char* found;     // expected result relative to the root
    };
    const Case cases[] = {
        {"bin", "bin", "bin"},
        {"bin/resources", "bin", "bin/resources"},
        {"app/resources", "app/bin", "app/bin/../resources"},
        {"build/resources", "build/tests/bin", "build/tests/bin/../../resources"},
    };
    for (const Case& c : cases) {
        TempDir root;
        makeResources(root / c.resources);
        std::filesystem::create_directories(root / c.base);
        EXPECT_EQ(findResourcesFolder(root / c.base), root / c.found) << c.base;
    }
}

TEST(ResourcesFolder, FolderWithoutThemesIsPassedOver)
{
    TempDir root;
    makeResources(root / "bin", false);
    makeResources(root / "bin/resources");
    EXPECT_EQ(findResourcesFolder(root / "bin"), root / "bin" / "resources");
}

TEST(ResourcesFolder, EmptyBaseOrNothingFoundSearchesTheCurrentFolder)
{
    TempDir root;
    makeResources(root / "work/resources");
    std::filesystem::create_directories(root / "elsewhere");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(root / "work");
    const std::filesystem::path cwd = std::filesystem::current_path();
    const std::filesystem::path fromEmpty = findResourcesFolder({});
    const std::filesystem::path fromElsewhere = findResourcesFolder(root / "elsewhere");
    std::filesystem::remove_all(root / "work/resources");
    const std::filesystem::path fromNothing = findResourcesFolder(root / "elsewhere");
    std::filesystem::current_path(before);

    EXPECT_EQ(fromEmpty, cwd / "resources");
    EXPECT_EQ(fromElsewhere, cwd / "resources");
    EXPECT_EQ(fromNothing, cwd);
}

TEST(ResourcesFolder, DefaultBaseIsTheExecutablesFolder)
{
    // The build copies the resources beside every program, the test programs included, so the
    // search ends beside the executable wherever the build folder lies.
    const std::filesystem::path expected = executableFolder() / "resources";
    ASSERT_TRUE(std::filesystem::is_directory(expected / "themes"));
    ASSERT_TRUE(std::filesystem::is_directory(expected / "fonts"));
    EXPECT_EQ(findResourcesFolder(), expected);
}

} // namespace
} // namespace kavro_engine::test
