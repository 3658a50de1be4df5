// Whether a path stays inside a folder once symbolic links are resolved: a link inside the folder
// that leads out, at any depth of the path, takes the path out.

#include "document/path_inside_folder.hpp"

#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kavro_engine {
namespace {

TEST(RealPathInsideFolder, LinksThatLeaveTheFolderTakeThePathOut)
{
    test::TempDir sandbox;
    const std::filesystem::path project = sandbox / "project";
    const std::filesystem::path outside = sandbox / "outside";
    std::filesystem::create_directories(project / "assets");
    std::filesystem::create_directories(outside);
    test::writeFileText(outside / "secret.txt", "mine");
    test::writeFileText(project / "assets" / "inner.txt", "ours");
    std::filesystem::create_directory_symlink(outside, project / "cache");
    std::filesystem::create_symlink(outside / "secret.txt", project / "assets" / "secret.txt");
    std::filesystem::create_directory_symlink(project / "assets", project / "alias");
    // A project reached through a link of its own is still the same project.
    std::filesystem::create_directory_symlink(project, sandbox / "project-link");

    struct Case {
        std::filesystem::path file;
        bool inside;
    };
    const Case cases[] = {
        {project / "assets" / "inner.txt", true},
        {project / "assets" / "new" / "deeper" / "file.txt", true},
        {project / "alias" / "inner.txt", true},
        {project / "cache" / "procedural" / "a" / "latest.kavro-mesh", false},
        {project / "cache", false},
        {project / "assets" / "secret.txt", false},
        {project / ".." / "outside" / "x", false},
        {project, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isRealPathInsideFolder(c.file, project), c.inside) << c.file;
        EXPECT_EQ(isRealPathInsideFolder(c.file, sandbox / "project-link"), c.inside) << c.file;
    }
    EXPECT_THROW(requireRealPathInsideFolder(project / "cache" / "x", project), std::runtime_error);
    EXPECT_NO_THROW(requireRealPathInsideFolder(project / "assets" / "x", project));
}

TEST(ProjectSourceInside, OneRuleForSourcesAndDefinitions)
{
    test::TempDir sandbox;
    const std::filesystem::path project = sandbox / "project";
    const std::filesystem::path outside = sandbox / "outside";
    std::filesystem::create_directories(project / "assets");
    std::filesystem::create_directories(outside);
    std::filesystem::create_directory_symlink(outside, project / "linked");

    struct Case {
        std::filesystem::path source;
        bool inside;
    };
    const Case cases[] = {
        {"assets/pic.png", true},
        {"assets/../assets/pic.png", true},
        {project / "assets" / "pic.png", true}, // absolute, but inside
        {"../outside/pic.png", false},
        {"assets/../../outside/victim.kavro-proc.json", false},
        {"linked/pic.png", false},
        {outside / "pic.png", false},
        {"", false},
        {".", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isProjectSourceInside(project, c.source), c.inside) << c.source;
    EXPECT_EQ(requireProjectSourceInside(project, "assets/pic.png"), project / "assets" / "pic.png");
    try {
        requireProjectSourceInside(project, "../outside/pic.png");
        ADD_FAILURE() << "no refusal";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Refused: the path leads outside its folder through a link or \"..\": " +
                                                 (outside / "pic.png").string());
    }
}

// What the program may read of a project's own files: nothing a link takes out of the project, and no
// name whose ".." after a link leads to another file than the name made normal (the file an unpacked
// copy, which holds no links, reads). Names outside the project are read where they lie.
TEST(ProjectFileReadRefusal, RefusesWhatThePackRefuses)
{
    if (!test::canMakeSymbolicLinks()) GTEST_SKIP() << "no symbolic links here";
    test::TempDir sandbox;
    const std::filesystem::path project = sandbox / "project";
    const std::filesystem::path outside = sandbox / "outside";
    std::filesystem::create_directories(project / "assets" / "deep" / "x");
    std::filesystem::create_directories(project / "assets" / "models");
    std::filesystem::create_directories(outside / "x");
    std::filesystem::create_directory_symlink(std::filesystem::path("..") / "deep" / "x",
                                              project / "assets" / "models" / "lnk");
    std::filesystem::create_directory_symlink(outside / "x", project / "assets" / "models" / "out");
    std::filesystem::create_directory_symlink(project / "assets" / "deep", project / "assets" / "same");

    const std::string leaves = "Refused: the path leads outside its folder through a link or \"..\": ";
    const std::string dots = "Refused: \"..\" after a link names another file once unpacked: ";
    const std::filesystem::path models = project / "assets" / "models";
    struct Case {
        std::filesystem::path file;
        std::string refusal;
    };
    const Case cases[] = {
        {models / "m.bin", ""},
        {models / ".." / "models" / "m.bin", ""},
        {models / "lnk" / "m.bin", ""},
        {project / "assets" / "same" / ".." / "m.bin", ""}, // the link's target sits where the link does
        {models / "lnk" / ".." / "m.bin", dots + (models / "lnk" / ".." / "m.bin").string()},
        {models / "lnk" / ".." / "x" / "m.bin", dots + (models / "lnk" / ".." / "x" / "m.bin").string()},
        // Through the link as made normal: both climb to "assets".
        {models / "lnk" / ".." / ".." / "m.bin", ""},
        {models / "out" / "m.bin", leaves + (models / "out" / "m.bin").string()},
        {models / "out" / ".." / "m.bin", leaves + (models / "out" / ".." / "m.bin").string()},
        {outside / "x" / ".." / "m.bin", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(projectFileReadRefusal(c.file, project), c.refusal) << c.file;
}

} // namespace
} // namespace kavro_engine
