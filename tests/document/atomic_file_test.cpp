#include "document/atomic_file.hpp"

#include "platform/process_identity.hpp"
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
    EXPECT_TRUE(temporaryPathsOf(target).empty());
}

// No process runs under this id: Linux ids stay below 2^22, Windows ids are small multiples of 4.
constexpr std::uint64_t kAtomicFileEndedWriterId = 4000000001;

TEST(AtomicFile, TemporaryNamesAreTheWritersOwnAndRecognisedAsTemporary)
{
    const std::filesystem::path target = std::filesystem::path("cache") / "latest.kavro-mesh";
    EXPECT_EQ(temporaryPathOfWriter(target, 4711, 3), std::filesystem::path("cache") / "latest.kavro-mesh.4711-3.tmp");
    EXPECT_NE(temporaryPathOfWriter(target, 4711, 3), temporaryPathOfWriter(target, 4711, 4));
    EXPECT_NE(temporaryPathOfWriter(target, 4711, 3), temporaryPathOfWriter(target, 4712, 3));
    EXPECT_TRUE(isTemporaryWritePath(temporaryPathOfWriter(target, 4711, 3)));
    EXPECT_TRUE(isTemporaryWritePath(temporaryPathFor(target)));
    EXPECT_FALSE(isTemporaryWritePath(target));
    EXPECT_FALSE(isTemporaryWritePath(".tmp"));
}

TEST(AtomicFile, ASuccessfulWriteRemovesTheLeftoversOfEndedWritersOnly)
{
    test::TempDir dir;
    const auto target = dir / "latest.kavro-mesh";
    const auto ended = temporaryPathOfWriter(target, kAtomicFileEndedWriterId, 7);
    const auto oldForm = temporaryPathFor(target);
    // This process runs, so its file may be another thread's write in progress.
    const auto live = temporaryPathOfWriter(target, currentProcessId(), 1000000);
    const auto otherTarget = temporaryPathOfWriter(dir / "other.kavro-mesh", kAtomicFileEndedWriterId, 7);
    const auto folder = temporaryPathOfWriter(target, kAtomicFileEndedWriterId, 8);
    for (const auto& leftover : {ended, oldForm, live, otherTarget})
        test::writeFileText(leftover, "torn");
    std::filesystem::create_directories(folder / "inside");
    ASSERT_EQ(temporaryPathsOf(target).size(), 4u);

    writeFileAtomically(target, "whole");
    EXPECT_EQ(test::readFileText(target), "whole");
    EXPECT_FALSE(std::filesystem::exists(ended));
    EXPECT_FALSE(std::filesystem::exists(oldForm));
    EXPECT_EQ(test::readFileText(live), "torn");
    EXPECT_EQ(test::readFileText(otherTarget), "torn");
    EXPECT_TRUE(std::filesystem::exists(folder / "inside"));
}

TEST(AtomicFile, AStaleTemporaryFileOrLinkFromAKilledWriteIsRemovedFirst)
{
    test::TempDir dir;
    const auto target = dir / "latest.kavro-mesh";
    test::writeFileText(dir / "elsewhere.txt", "untouched");
    // Links under the old fixed name and under a dead writer's name are removed, never written through.
    std::filesystem::create_symlink(dir / "elsewhere.txt", temporaryPathFor(target));
    std::filesystem::create_symlink(dir / "elsewhere.txt", temporaryPathOfWriter(target, kAtomicFileEndedWriterId, 1));
    writeFileAtomically(target, "new");
    EXPECT_EQ(test::readFileText(target), "new");
    EXPECT_EQ(test::readFileText(dir / "elsewhere.txt"), "untouched");
    EXPECT_TRUE(temporaryPathsOf(target).empty());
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
    EXPECT_TRUE(temporaryPathsOf(target).empty());
}

TEST(AtomicFile, AnUnopenableTemporaryFileThrowsInTheCallersWords)
{
    test::TempDir dir;
    const auto target = dir / "missing-folder" / "cache.json";
    // The temporary file's name is the write's own: "<target>.<process id>-<counter>.tmp".
    const std::string temporaryStart = target.string() + "." + std::to_string(currentProcessId()) + "-";
    struct Case {
        AtomicWriteMessages messages;
        std::string prefix;
        bool namesTemporary;
    };
    const Case cases[] = {
        {{}, "Cannot open temporary file for writing: ", true},
        {{"Project temporary file cannot be opened: ", "unused: "}, "Project temporary file cannot be opened: ", true},
        {{"Cache is not writable: ", "unused: ", true}, "Cache is not writable: ", false},
    };
    for (const Case& c : cases) {
        try {
            writeFileAtomically(target, "bytes", c.messages);
            ADD_FAILURE() << "no exception for " << c.prefix;
        } catch (const AtomicWriteError& error) {
            const std::string message = error.what();
            if (c.namesTemporary) {
                EXPECT_EQ(message.rfind(c.prefix + temporaryStart, 0), 0u) << message;
                EXPECT_TRUE(message.ends_with(".tmp")) << message;
            } else {
                EXPECT_EQ(message, c.prefix + target.string());
            }
        }
    }
    EXPECT_FALSE(std::filesystem::exists(target.parent_path()));
}

} // namespace
} // namespace kavro_engine
