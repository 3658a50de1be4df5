#pragma once

// Paths the file system refuses to look at, for tests of code that must report them rather than end
// the program: a name too long, a symbolic-link loop and a folder that may not be searched.

#include <filesystem>
#include <string>
#include <vector>

namespace kavro_engine::test {

struct HostilePath {
    std::string label;
    std::filesystem::path path;
};

// Makes the hostile paths under `root` and gives the folder without permission its rights back when
// it goes. A case the system cannot make is left out: the link loop where std::filesystem makes no
// links, the locked folder where permissions do not bind (a test run as root, Windows), the name too
// long where the system answers such a name as one that does not exist (Windows under Wine).
class HostilePaths {
public:
    explicit HostilePaths(const std::filesystem::path& root);
    ~HostilePaths();
    HostilePaths(const HostilePaths&) = delete;
    HostilePaths& operator=(const HostilePaths&) = delete;

    const std::vector<HostilePath>& cases() const { return cases_; }
    // The cases that could not be made, named for the test's output.
    const std::vector<std::string>& skipped() const { return skipped_; }

private:
    std::filesystem::path locked_;
    std::vector<HostilePath> cases_;
    std::vector<std::string> skipped_;
};

// A file name longer than any file system takes (300 bytes).
std::string tooLongName();

// Whether the system refuses a name of tooLongName() under `root` with an error, rather than
// answering that nothing stands there.
bool refusesTooLongNames(const std::filesystem::path& root);

} // namespace kavro_engine::test
