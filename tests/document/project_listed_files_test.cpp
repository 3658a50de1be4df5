// The files a project lists, and the project file's save, which never tidies one of them away.

#include "document/project_listed_files.hpp"

#include "document/project_file.hpp"
#include "document/project_normalization.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

// No process runs under this id: Linux ids stay below 2^22, Windows ids are small multiples of 4.
const std::string kEndedWriter = "4000000001";

AssetRecord assetFrom(const std::string& id, const fs::path& source, bool enabled = true)
{
    AssetRecord asset;
    asset.id = id;
    asset.name = id;
    asset.type = AssetKind::Svg;
    asset.source = source;
    asset.enabled = enabled;
    return asset;
}

TEST(ProjectListedFiles, ListsEverySourceAsTheLoaderFindsIt)
{
    const fs::path folder = fs::path("projects") / "demo";
    const fs::path elsewhere = fs::temp_directory_path() / "shared" / "logo.svg";
    const std::vector<AssetRecord> assets = {assetFrom("a", "assets/../assets/a.svg"), assetFrom("off", "b.svg", false),
                                             assetFrom("outside", elsewhere), assetFrom("none", "")};
    EXPECT_EQ(projectListedFiles(assets, folder),
              (std::vector<fs::path>{folder / "assets" / "a.svg", folder / "b.svg", elsewhere.lexically_normal()}));
}

// A drawing the project lists beside the project file, named as a killed save's leftover would be,
// and a file the caller keeps survive the save and its backup; a real leftover goes.
TEST(ProjectListedFiles, SavingTheProjectKeepsWhatItListsNamedLikeALeftover)
{
    test::TempDir dir;
    const fs::path projectFile = dir / "project.kavro.json";
    const std::string drawing = "project.kavro.json." + kEndedWriter + "-1.tmp";
    const fs::path callersFile = dir / "project.kavro.json.tmp";
    const fs::path leftover = dir / ("project.kavro.json." + kEndedWriter + "-2.tmp");
    Project project = createProject("Listed");
    project.assets = {assetFrom("drawing", drawing)};
    saveProject(project, projectFile);
    for (const fs::path& file : {dir / drawing, callersFile, leftover})
        test::writeFileText(file, "<svg/>");

    ProjectFileHooks hooks;
    hooks.keep = {callersFile};
    saveProjectWithBackup(project, projectFile, hooks);
    EXPECT_EQ(test::readFileText(dir / drawing), "<svg/>");
    EXPECT_EQ(test::readFileText(callersFile), "<svg/>");
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_EQ(loadProject(projectFile).assets.front().source, fs::path(drawing));
}

} // namespace
} // namespace kavro_engine
