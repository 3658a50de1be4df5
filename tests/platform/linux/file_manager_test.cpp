// Showing a file in the file manager: the ShowItems call over the session bus with the file's URI,
// and the folder opened with xdg-open when no file manager answers. Stand-in programs on PATH
// record the arguments they receive.

#include "platform/file_manager.hpp"
#include "platform/linux/file_uri.hpp"

#include "support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kavro_engine {
namespace {

namespace fs = std::filesystem;

// Runs the file manager call against fake programs, so that each test decides which tools exist
// and how they exit. The fixture points PATH at an empty temporary folder. A test adds scripts
// there before making the call, then reads back the arguments that each script recorded. The URI
// encoding is checked on its own, without the fixture.
class FileManagerCall : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The value is copied before setenv, which may invalidate the pointer from getenv. Leaving
        // the optional empty records that PATH was unset, so TearDown can tell this from an empty
        // PATH.
        if (const char* path = std::getenv("PATH")) previousPath = path;
        // PATH is replaced, not extended, so a real gdbus or xdg-open on the machine cannot be
        // found.
        setenv("PATH", bin.path().c_str(), 1);
    }
    void TearDown() override
    {
        if (previousPath)
            setenv("PATH", previousPath->c_str(), 1);
        else
            unsetenv("PATH");
    }

    // A program that writes each argument on a line of `<name>.args` and exits with `status`.
    void addProgram(const std::string& name, int status)
    {
        const fs::path script = bin / name;
        // The script names /bin/sh by its full path and otherwise needs only what the shell has
        // built in, as PATH holds no system tools. Quoting "$@" keeps an argument with spaces on
        // one line, and each run overwrites the record of the last.
        test::writeFileText(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" +
                                        (bin / (name + ".args")).string() + "\"\nexit " + std::to_string(status) +
                                        "\n");
        chmod(script.c_str(), 0755);
    }
    // No value means the program never ran. A program run without arguments still creates its file
    // and gives an empty list, and an empty argument gives an empty line.
    std::optional<std::vector<std::string>> argumentsOf(const std::string& name) const
    {
        std::ifstream in(bin / (name + ".args"));
        if (!in) return std::nullopt;
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    // Destroyed after TearDown has run, so PATH is restored before the folder goes away.
    test::TempDir bin;
    std::optional<std::string> previousPath;
};

// The apostrophe, comma and brackets matter because gdbus receives the URI inside a quoted array
// literal. Encoding works on bytes, so the two UTF-8 bytes of one accented letter become %C3%A9.
TEST(FileUri, EncodesEveryByteThatCouldChangeTheCall)
{
    EXPECT_EQ(fileUri("/home/a/pot_v1-2.~obj"), "file:///home/a/pot_v1-2.~obj");
    EXPECT_EQ(fileUri("/x/it's, [a] b%.png"), "file:///x/it%27s%2C%20%5Ba%5D%20b%25.png");
    EXPECT_EQ(fileUri("/x/\xc3\xa9"), "file:///x/%C3%A9");
}

TEST_F(FileManagerCall, AnsweringFileManagerShowsTheFileSelected)
{
    addProgram("gdbus", 0);
    addProgram("xdg-open", 0);
    EXPECT_TRUE(showFileInFileManager("/projects/demo/assets/pot one.obj"));
    const std::vector<std::string> expected = {"call",
                                               "--session",
                                               "--timeout",
                                               "5",
                                               "--dest",
                                               "org.freedesktop.FileManager1",
                                               "--object-path",
                                               "/org/freedesktop/FileManager1",
                                               "--method",
                                               "org.freedesktop.FileManager1.ShowItems",
                                               "['file:///projects/demo/assets/pot%20one.obj']",
                                               "''"};
    EXPECT_EQ(argumentsOf("gdbus"), expected);
    // No record at all shows that the fallback was not started once gdbus had succeeded.
    EXPECT_FALSE(argumentsOf("xdg-open").has_value());
}

// With no gdbus in the folder the same call goes through dbus-send, whose timeout is in
// milliseconds: 5000 here against 5 seconds for gdbus. Its arguments carry type prefixes in place
// of quotes.
TEST_F(FileManagerCall, DbusSendStandsInForGdbus)
{
    addProgram("dbus-send", 0);
    EXPECT_TRUE(showFileInFileManager("/p/a.png"));
    const std::vector<std::string> expected = {"--session",
                                               "--print-reply",
                                               "--reply-timeout=5000",
                                               "--dest=org.freedesktop.FileManager1",
                                               "/org/freedesktop/FileManager1",
                                               "org.freedesktop.FileManager1.ShowItems",
                                               "array:string:file:///p/a.png",
                                               "string:"};
    EXPECT_EQ(argumentsOf("dbus-send"), expected);
}

// A failing gdbus leads on to xdg-open, which gets the file's parent folder and not the file.
TEST_F(FileManagerCall, WithoutAFileManagerServiceTheFolderOpens)
{
    addProgram("gdbus", 1); // no service answers
    addProgram("xdg-open", 0);
    EXPECT_TRUE(showFileInFileManager("/projects/demo/assets/pot.obj"));
    EXPECT_EQ(argumentsOf("xdg-open"), std::vector<std::string>{"/projects/demo/assets"});

    // Rewrites the script with a failing status, so now both ways fail and the call must return
    // false.
    addProgram("xdg-open", 3);
    EXPECT_FALSE(showFileInFileManager("/projects/demo/assets/pot.obj"));
}

} // namespace
} // namespace kavro_engine
