#include "document/atomic_file.hpp"

#include "document/text_utils.hpp"
#include "document/utf8_path.hpp"
#include "platform/file_name_limit.hpp"
#include "platform/platform_constants.hpp"
#include "platform/process_identity.hpp"
#include "support/long_file_names.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <limits>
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

constexpr std::size_t kAtomicFileNameLimit = kPortableFileNameLimit;

TEST(AtomicFile, TemporaryNamesAreTheWritersOwnAndRecognisedAsTemporary)
{
    const std::filesystem::path target = std::filesystem::path("cache") / "latest.kavro-mesh";
    const std::size_t limit = kAtomicFileNameLimit;
    EXPECT_EQ(temporaryPathOfWriter(target, 4711, 3, limit),
              std::filesystem::path("cache") / "latest.kavro-mesh.4711-3.tmp");
    EXPECT_NE(temporaryPathOfWriter(target, 4711, 3, limit), temporaryPathOfWriter(target, 4711, 4, limit));
    EXPECT_NE(temporaryPathOfWriter(target, 4711, 3, limit), temporaryPathOfWriter(target, 4712, 3, limit));
}

// A temporary file is one of the writers' forms whose target stands beside it; a file of such a name
// without its target, or any other name that ends in ".tmp", is somebody's own file.
TEST(AtomicFile, TemporaryFilesAreRecognisedBesideTheirTargets)
{
    test::TempDir dir;
    const std::size_t limit = fileNameLimit(dir.path());
    const auto target = dir / "latest.kavro-mesh";
    const auto longTarget = dir / test::fileNameOfLength(limit - 5, ".json");
    const auto shortened = temporaryPathOfWriter(longTarget, 4711, 3, limit);
    ASSERT_NE(shortened.filename().string().rfind(longTarget.filename().string(), 0), 0u) << "shortened";
    struct Case {
        std::filesystem::path path;
        bool temporary;
    };
    const Case cases[] = {
        {temporaryPathOfWriter(target, 4711, 3, limit), true},
        {temporaryPathFor(target), true},
        {shortened, true},
        {target, false},
        {dir / ".tmp", false},
        {dir / "field.tmp", false},
        // A writer's name is its temporary whether or not the file it replaces exists yet.
        {temporaryPathOfWriter(dir / "gone.kavro-mesh", 4711, 3, limit), true},
        {temporaryPathFor(dir / "gone.kavro-mesh"), false},
        {temporaryPathOfWriter(dir / test::fileNameOfLength(limit - 5, "-gone.json"), 4711, 3, limit), true},
        {dir / "latest.kavro-mesh.0-3.tmp", false},
        {dir / "latest.kavro-mesh.47x1-3.tmp", false},
    };
    for (const auto& file : {target, longTarget})
        test::writeFileText(file, "whole");
    for (const Case& c : cases)
        EXPECT_EQ(isTemporaryWritePath(c.path), c.temporary) << c.path;
}

// Names counted in the native name's units: bytes here, UTF-16 units on Windows.
std::size_t nativeLength(const std::filesystem::path& path)
{
    return path.filename().native().size();
}

TEST(AtomicFile, TemporaryNamesThatWouldPassTheLimitAreShortenedAlike)
{
    const std::size_t limit = kAtomicFileNameLimit;
    const std::uint64_t longestId = std::numeric_limits<std::uint64_t>::max();
    struct Case {
        std::size_t length;
        bool shortened;
    };
    // A name that fits with its writer's part (".4711-3.tmp", 11 bytes) keeps the whole form, and so
    // does one the folder does not take at all: its write fails as the target's own would.
    const Case cases[] = {{200, false}, {244, false}, {245, true}, {250, true}, {255, true}, {256, false}};
    for (const Case& c : cases) {
        const std::filesystem::path target = std::filesystem::path("cache") / test::fileNameOfLength(c.length, ".json");
        const std::filesystem::path quick = temporaryPathOfWriter(target, 4711, 3, limit);
        const std::filesystem::path slow = temporaryPathOfWriter(target, longestId, longestId, limit);
        EXPECT_EQ(quick.parent_path(), target.parent_path());
        if (!c.shortened) {
            EXPECT_EQ(quick.filename().string(), target.filename().string() + ".4711-3.tmp") << c.length;
            continue;
        }
        EXPECT_LE(nativeLength(slow), limit) << c.length;
        const std::string name = quick.filename().string();
        EXPECT_TRUE(name.ends_with(".4711-3.tmp")) << name;
        // The stem is the same whatever the writer, so a later write recognises it as the target's.
        const std::string stem = name.substr(0, name.find('.'));
        EXPECT_TRUE(slow.filename().string().starts_with(stem + ".")) << c.length;
    }

    // Two targets that differ only after the cut keep names of their own.
    const std::filesystem::path first = test::fileNameOfLength(250, "-1.json");
    const std::filesystem::path second = test::fileNameOfLength(250, "-2.json");
    EXPECT_NE(temporaryPathOfWriter(first, 4711, 3, limit), temporaryPathOfWriter(second, 4711, 3, limit));
}

TEST(AtomicFile, AShortenedTemporaryNameNeverSplitsACharacter)
{
    // U+1F3A8 is four UTF-8 bytes and a UTF-16 surrogate pair; the "a" in front puts the cut inside one
    // of them unless it steps back to the character's start.
    std::string text = "a";
    for (int i = 0; i < 63; ++i)
        text += "\xF0\x9F\x8E\xA8";
    const std::filesystem::path target = pathFromUtf8(text);
    // The folder takes the target's name exactly, so its temporary name is shortened.
    const std::filesystem::path temporary = temporaryPathOfWriter(target, 4711, 3, nativeLength(target));
    EXPECT_LT(nativeLength(temporary), nativeLength(target));
    const std::string name = pathToUtf8(temporary.filename());
    EXPECT_TRUE(isValidUtf8(name)) << name;
    const std::string kept = name.substr(0, name.find('~'));
    EXPECT_TRUE(text.starts_with(kept));
    EXPECT_EQ((kept.size() - 1) % 4, 0u) << "whole characters only";
    EXPECT_GT(kept.size(), 1u);
}

TEST(AtomicFile, WritesEveryNameTheFolderTakesAndFailsPastIt)
{
    test::TempDir dir;
    for (const std::size_t length : test::longFileNameLengths(dir.path())) {
        const std::filesystem::path target = dir / test::fileNameOfLength(length, ".json");
        writeFileAtomically(target, "first");
        writeFileAtomically(target, "second");
        EXPECT_EQ(test::readFileText(target), "second") << length;
        EXPECT_TRUE(temporaryPathsOf(target).empty()) << length;
    }
    const std::size_t entries = static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()));
    EXPECT_EQ(entries, test::longFileNameLengths(dir.path()).size()) << "no temporary file stays";

    // One past the limit: the name the writer tries is the whole form, named in the caller's words.
    const std::filesystem::path tooLong = dir / test::fileNameOfLength(fileNameLimit(dir.path()) + 1, ".json");
    try {
        writeFileAtomically(tooLong, "bytes", {"Project temporary file cannot be opened: ", "unused: "});
        ADD_FAILURE() << "written: " << tooLong;
    } catch (const AtomicWriteError& error) {
        const std::string message = error.what();
        const std::string start = "Project temporary file cannot be opened: " + tooLong.string() + ".";
        EXPECT_EQ(message.rfind(start, 0), 0u) << message;
        EXPECT_TRUE(message.ends_with(".tmp")) << message;
    }
}

TEST(AtomicFile, LeftoversUnderShortenedNamesAreTidiedAndLiveOnesKept)
{
    test::TempDir dir;
    const std::size_t limit = fileNameLimit(dir.path());
    const auto target = dir / test::fileNameOfLength(limit - 5, "-1.json");
    const auto ended = temporaryPathOfWriter(target, kAtomicFileEndedWriterId, 7, limit);
    const auto live = temporaryPathOfWriter(target, currentProcessId(), 1000000, limit);
    ASSERT_LE(nativeLength(ended), limit);
    ASSERT_NE(ended.filename().string().rfind(target.filename().string(), 0), 0u) << "shortened";
    const auto oldForm = temporaryPathFor(target);
    // Cut alike, but another target's: not this target's leftover.
    const auto sibling =
        temporaryPathOfWriter(dir / test::fileNameOfLength(limit - 5, "-2.json"), kAtomicFileEndedWriterId, 7, limit);
    for (const auto& leftover : {ended, live, oldForm, sibling})
        test::writeFileText(leftover, "torn");
    test::writeFileText(target, "old");
    EXPECT_TRUE(isTemporaryWritePath(ended));
    EXPECT_EQ(temporaryPathsOf(target).size(), 3u);

    writeFileAtomically(target, "whole");
    EXPECT_EQ(test::readFileText(target), "whole");
    EXPECT_FALSE(std::filesystem::exists(ended));
    EXPECT_FALSE(std::filesystem::exists(oldForm));
    EXPECT_EQ(test::readFileText(live), "torn");
    EXPECT_EQ(test::readFileText(sibling), "torn");
}

TEST(AtomicFile, ASuccessfulWriteRemovesTheLeftoversOfEndedWritersOnly)
{
    test::TempDir dir;
    const auto target = dir / "latest.kavro-mesh";
    const std::size_t limit = fileNameLimit(dir.path());
    const auto ended = temporaryPathOfWriter(target, kAtomicFileEndedWriterId, 7, limit);
    const auto oldForm = temporaryPathFor(target);
    // This process runs, so its file may be another thread's write in progress.
    const auto live = temporaryPathOfWriter(target, currentProcessId(), 1000000, limit);
    const auto otherTarget = temporaryPathOfWriter(dir / "other.kavro-mesh", kAtomicFileEndedWriterId, 7, limit);
    const auto folder = temporaryPathOfWriter(target, kAtomicFileEndedWriterId, 8, limit);
    // A file the caller keeps (a project's drawing, say) is no leftover, named as it may be; the caller
    // may spell it otherwise.
    const auto kept = temporaryPathOfWriter(target, kAtomicFileEndedWriterId, 9, limit);
    for (const auto& leftover : {ended, oldForm, live, otherTarget, kept})
        test::writeFileText(leftover, "torn");
    std::filesystem::create_directories(folder / "inside");
    ASSERT_EQ(temporaryPathsOf(target).size(), 5u);

    AtomicWriteMessages messages;
    messages.keep = {dir / "." / kept.filename()};
    writeFileAtomically(target, "whole", messages);
    EXPECT_EQ(test::readFileText(target), "whole");
    EXPECT_FALSE(std::filesystem::exists(ended));
    EXPECT_FALSE(std::filesystem::exists(oldForm));
    EXPECT_EQ(test::readFileText(live), "torn");
    EXPECT_EQ(test::readFileText(otherTarget), "torn");
    EXPECT_EQ(test::readFileText(kept), "torn");
    EXPECT_TRUE(std::filesystem::exists(folder / "inside"));
}

TEST(AtomicFile, AStaleTemporaryFileOrLinkFromAKilledWriteIsRemovedFirst)
{
    test::TempDir dir;
    const auto target = dir / "latest.kavro-mesh";
    test::writeFileText(dir / "elsewhere.txt", "untouched");
    // Links under the old fixed name and under a dead writer's name are removed, never written through.
    std::filesystem::create_symlink(dir / "elsewhere.txt", temporaryPathFor(target));
    std::filesystem::create_symlink(dir / "elsewhere.txt",
                                    temporaryPathOfWriter(target, kAtomicFileEndedWriterId, 1, kAtomicFileNameLimit));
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
