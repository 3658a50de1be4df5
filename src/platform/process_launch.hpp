#pragma once

// Runs another program with an argument vector (never through a shell) and captures what it
// writes to its standard output and standard error. On Windows the vector becomes one command line
// quoted so that the program's C runtime splits it back into the same arguments.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kavro_engine {

struct ProcessRequest {
    // A name without a folder separator ("/", and "\\" on Windows) is looked up on PATH; anything
    // else is used as a path.
    std::string program;
    // argv[1] onward; argv[0] is the program text.
    std::vector<std::string> arguments;
    // Variables set (or replaced) in the child's copy of this process's environment.
    std::vector<std::pair<std::string, std::string>> environment;
    // Empty: the child starts in this process's working folder.
    std::filesystem::path workingFolder;
};

struct ProcessResult {
    bool started = false;
    // The exit status when the program exited; -1 when it was ended by a signal or never ran.
    int exitCode = -1;
    // The signal that ended the program, 0 when it exited (always 0 on Windows).
    int signal = 0;
    std::string standardOutput;
    std::string standardError;
    // Why the program could not be started; empty when it was.
    std::string error;
};

// Standard input of the child is the null device. Blocks until the program has ended.
ProcessResult runProcess(const ProcessRequest& request);

// The first executable file of that name in the folders of PATH (on Windows also with ".exe" added
// when the name has no extension).
std::optional<std::filesystem::path> findProgramOnPath(const std::string& name);

} // namespace kavro_engine
