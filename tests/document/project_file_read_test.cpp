// The one way a project's files are read: the project's rule, only regular files within their bound,
// the caller's words for a missing file, and the parse's own errors passed on. (The load budget's side
// is held in the assets tests, whose program counts its heap.)

#include "document/project_file_read.hpp"

#include "support/special_files.hpp"
#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

// The first text is the caller's opening for a missing file; the path is added after it, as the
// Missing case below expects.
const ProjectFileReadWords kWords{"Cannot open: ", "Too big: "};

// Every case runs through the reading forms with the same expected status and text, so the forms
// cannot drift apart in what they refuse or say.
TEST(ProjectFileRead, RefusesByNameWhatThePackRefusesAndReadsTheRest)
{
    test::TempDir sandbox;
    const fs::path project = sandbox / "project";
    const fs::path outside = sandbox / "outside";
    test::writeFileText(project / "assets" / "deep" / "x" / "d.json", "inside");
    // This is the file that assets/lnk/../d.json names once the path is made normal. On disk the
    // link leads to assets/deep/x, so the same ".." climbs to assets/deep instead. The two
    // readings disagree, and the path must be refused.
    test::writeFileText(project / "assets" / "d.json", "above the link");
    test::writeFileText(outside / "d.json", "outside");
    // One byte over the limit of 100 that the reads below pass.
    test::writeFileText(project / "assets" / "big.json", std::string(101, 'b'));
    fs::create_directories(project / "assets" / "folder.json");

    const std::string leaves = "Refused: the path leads outside its folder through a link or \"..\": ";
    const std::string dots = "Refused: \"..\" after a link names another file once unpacked: ";
    struct Case {
        fs::path file;
        ProjectFileReadStatus status;
        std::string said; // the bytes read, or the error
    };
    // A growing list, because the FIFO and link cases are added only where the system can make
    // them.
    std::vector<Case> cases = {
        {project / "assets" / "deep" / "x" / "d.json", ProjectFileReadStatus::Ok, "inside"},
        // Named outside the project: read where it lies.
        {outside / "d.json", ProjectFileReadStatus::Ok, "outside"},
        {project / "assets" / "none.json", ProjectFileReadStatus::Missing,
         "Cannot open: " + (project / "assets" / "none.json").string()},
        {project / "assets" / "big.json", ProjectFileReadStatus::Refused,
         "File is larger than the limit of 100 bytes: " + (project / "assets" / "big.json").string()},
        {project / "assets" / "folder.json", ProjectFileReadStatus::Refused,
         "Not a regular file (a folder, FIFO or device?): " + (project / "assets" / "folder.json").string()},
    };
    // An ordinary blocking open of a FIFO waits for a writer, and none exists here, so a read that
    // did not refuse it could hang the test.
    if (test::makeFifo(project / "assets" / "fifo.json"))
        cases.push_back(
            {project / "assets" / "fifo.json", ProjectFileReadStatus::Refused,
             "Not a regular file (a folder, FIFO or device?): " + (project / "assets" / "fifo.json").string()});
    if (test::canMakeSymbolicLinks()) {
        fs::create_directory_symlink(outside, project / "assets" / "out");
        // A relative link target is resolved from the folder that holds the link, so this one
        // leads to assets/deep/x, inside the project.
        fs::create_directory_symlink(fs::path("deep") / "x", project / "assets" / "lnk");
        // Here the last part of the path is itself the link, so checking only the parent folders
        // would miss it.
        fs::create_symlink(outside / "d.json", project / "assets" / "linked.json");
        cases.push_back({project / "assets" / "out" / "d.json", ProjectFileReadStatus::Refused,
                         leaves + (project / "assets" / "out" / "d.json").string()});
        cases.push_back({project / "assets" / "linked.json", ProjectFileReadStatus::Refused,
                         leaves + (project / "assets" / "linked.json").string()});
        cases.push_back({project / "assets" / "lnk" / ".." / "d.json", ProjectFileReadStatus::Refused,
                         dots + (project / "assets" / "lnk" / ".." / "d.json").string()});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        std::string bytes;
        const ProjectFileRead read = readProjectFile(c.file, ProjectFolder(project), {100}, kWords,
                                                     [&bytes](std::string&& text) { bytes = std::move(text); });
        EXPECT_EQ(read.status, c.status);
        // One expected string serves both outcomes: the file's bytes when the read is allowed, the
        // full error text when it is not.
        EXPECT_EQ(read.ok() ? bytes : read.error, c.said);
        if (!read.ok()) {
            EXPECT_TRUE(bytes.empty()); // the parse never ran
        }

        // Cleared so that bytes left from the first form cannot make the stream form pass.
        bytes.clear();
        const ProjectFileRead streamed =
            readProjectFileStream(c.file, ProjectFolder(project), {100}, kWords, [&bytes](std::istream& in) {
                bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            });
        EXPECT_EQ(streamed.status, c.status);
        EXPECT_EQ(streamed.ok() ? bytes : streamed.error, c.said);

        // The form that hands the open file to the caller: the same verdicts, the file left open only
        // when it may be read.
        ExistingFile opened;
        const ProjectFileRead open = openProjectFile(c.file, ProjectFolder(project), 100, kWords, opened);
        EXPECT_EQ(open.status, c.status);
        // The caller's file object is open exactly when the status is Ok, so a refused or missing
        // file leaves nothing open behind it.
        EXPECT_EQ(opened.isOpen(), open.ok());
        if (open.ok()) {
            // The buffer takes its size from the open file, and the read must fill it completely;
            // a short read fails the count check.
            std::string head(static_cast<std::size_t>(opened.size()), '\0');
            EXPECT_EQ(opened.read(head.data(), head.size()), static_cast<std::int64_t>(head.size()));
            EXPECT_EQ(head, c.said);
        } else {
            EXPECT_EQ(open.error, c.said);
        }
        std::unique_ptr<FileInputStream> stream;
        const ProjectFileRead openStream = openProjectFileStream(c.file, ProjectFolder(project), 100, kWords, stream);
        EXPECT_EQ(openStream.status, c.status);
        // The stream pointer follows the same rule: it is set on success and stays null on a
        // refusal or a missing file.
        EXPECT_EQ(stream != nullptr, openStream.ok());
        if (stream) {
            bytes.assign(std::istreambuf_iterator<char>(*stream), std::istreambuf_iterator<char>());
            EXPECT_EQ(bytes, c.said);
        } else {
            EXPECT_EQ(openStream.error, c.said);
        }

        // The throwing form is tried only on files that cannot be read; a readable one would
        // return normally and reach the failure line below.
        if (c.status == ProjectFileReadStatus::Ok) continue;
        try {
            readProjectFileOrThrow(c.file, ProjectFolder(project), {100}, kWords, [](std::string&&) {});
            ADD_FAILURE() << "not thrown";
        } catch (const std::runtime_error& error) {
            // A missing file throws just as a refused one does, and the exception carries the same
            // text that the other forms return in their error.
            EXPECT_EQ(error.what(), c.said);
        }
    }
}

// What the parse throws is its own: it reaches the caller unchanged.
TEST(ProjectFileRead, TheParsesOwnErrorPassesThrough)
{
    // The file is small, regular and inside the project, so the read itself succeeds and the
    // callback runs. std::invalid_argument is not a std::runtime_error, which keeps the parse's
    // error apart from the type thrown for refusals.
    test::TempDir project;
    test::writeFileText(project / "d.json", "{");
    EXPECT_THROW(readProjectFile(project / "d.json", ProjectFolder(project.path()), {100}, kWords,
                                 [](std::string&&) { throw std::invalid_argument("bad text"); }),
                 std::invalid_argument);
}

} // namespace
} // namespace kavro_engine
