#include "document/atomic_file.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace kavro_engine {
namespace {

TEST(AtomicFile, ReplacesTheTargetAndLeavesNoTemporaryFile)
{
    test::TempDir dir;
    const auto target = dir / "project.kavro.json";
    writeFileAtomically(target, "first\n");
    writeFileAtomically(target, "second\n");
    EXPECT_EQ(test::readFileText(target), "second\n");
    EXPECT_FALSE(std::filesystem::exists(temporaryPathFor(target)));
}

TEST(AtomicFile, AStaleTemporaryFileOrLinkFromAKilledWriteIsRemovedFirst)
{
    test::TempDir dir;
    const auto target = dir / "latest.kavro-mesh";
    writeFileAtomically(target, "intact");
    // A killed write left a torn temporary file; the next write of the same file removes it.
    test::writeFileText(temporaryPathFor(target), std::string(1000, 't'));
    writeFileAtomically(target, "whole");
    EXPECT_EQ(test::readFileText(target), "whole");
    EXPECT_FALSE(std::filesystem::exists(temporaryPathFor(target)));

    // A link planted under the temporary name does not redirect the bytes to its target.
    test::writeFileText(dir / "elsewhere.txt", "untouched");
    std::filesystem::create_symlink(dir / "elsewhere.txt", temporaryPathFor(target));
    writeFileAtomically(target, "new");
    EXPECT_EQ(test::readFileText(target), "new");
    EXPECT_EQ(test::readFileText(dir / "elsewhere.txt"), "untouched");
    EXPECT_FALSE(std::filesystem::exists(temporaryPathFor(target)));
}

TEST(AtomicFile, ALinkUnderTheTargetsNameIsReplacedNotFollowed)
{
    test::TempDir dir;
    test::writeFileText(dir / "outside.txt", "untouched");
    const auto target = dir / "project" / "editor.layout.ini";
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::create_symlink(dir / "outside.txt", target);
    writeFileAtomically(target, "layout", {kAtomicWriteOpenError, kAtomicWriteError, false, target.parent_path()});
    EXPECT_FALSE(std::filesystem::is_symlink(target));
    EXPECT_EQ(test::readFileText(target), "layout");
    EXPECT_EQ(test::readFileText(dir / "outside.txt"), "untouched");
}

TEST(AtomicFile, AFolderOnTheWayThatLeavesTheFolderIsRefused)
{
    test::TempDir dir;
    const auto project = dir / "project";
    std::filesystem::create_directories(project);
    std::filesystem::create_directories(dir / "outside");
    std::filesystem::create_directory_symlink(dir / "outside", project / "backups");
    const AtomicWriteMessages inside{kAtomicWriteOpenError, kAtomicWriteError, false, project};
    const std::filesystem::path targets[] = {project / "backups" / "copy.json",
                                             project / ".." / "outside" / "copy.json"};
    for (const std::filesystem::path& target : targets) {
        try {
            writeFileAtomically(target, "bytes", inside);
            ADD_FAILURE() << "written: " << target;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()),
                      "Refused: the path leads outside its folder through a link or \"..\": " + target.string());
        }
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir / "outside"));
    // The folder itself and the folders below it are fine.
    std::filesystem::create_directories(project / "cache");
    writeFileAtomically(project / "cache" / "a.json", "a", inside);
    EXPECT_EQ(test::readFileText(project / "cache" / "a.json"), "a");
}

TEST(AtomicFile, AFailedMoveKeepsTheOldFile)
{
    test::TempDir dir;
    // The target is a non-empty folder, so the rename cannot replace it.
    const auto target = dir / "taken";
    test::writeFileText(target / "inside.txt", "kept");
    EXPECT_THROW(writeFileAtomically(target, "new"), std::runtime_error);
    EXPECT_EQ(test::readFileText(target / "inside.txt"), "kept");
    EXPECT_FALSE(std::filesystem::exists(temporaryPathFor(target)));
}

TEST(AtomicFile, AnUnopenableTemporaryFileThrowsInTheCallersWords)
{
    test::TempDir dir;
    const auto target = dir / "missing-folder" / "cache.json";
    const std::string temporary = temporaryPathFor(target).string();
    struct Case {
        AtomicWriteMessages messages;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "Cannot open temporary file for writing: " + temporary},
        {{"Project temporary file cannot be opened: ", "unused: "},
         "Project temporary file cannot be opened: " + temporary},
        {{"Cache is not writable: ", "unused: ", true}, "Cache is not writable: " + target.string()},
    };
    for (const Case& c : cases) {
        try {
            writeFileAtomically(target, "bytes", c.messages);
            ADD_FAILURE() << "no exception for " << c.expected;
        } catch (const AtomicWriteError& error) {
            EXPECT_EQ(std::string(error.what()), c.expected);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(target.parent_path()));
}

} // namespace
} // namespace kavro_engine
