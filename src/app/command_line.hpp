#pragma once

// The command line of both programs: parsed into one record, checked for forbidden combinations,
// and the usage text.

#include <cstdint>
#include <filesystem>
#include <ostream>

namespace kavro_engine {

struct CommandLineOptions {
    std::int32_t mode = 0; // kEditorMode or kPlaybackMode
    bool help = false;
    bool create = false;
    bool bake = false;
    bool pack = false;
    bool fullscreen = false;
    bool hideCursor = false;
    bool preload = false;
    std::filesystem::path projectPath;
    std::filesystem::path outputPath;
};

// Argument 0 (the program) is skipped. Throws std::runtime_error for an unknown option, a missing
// path and the first forbidden combination; prints nothing.
CommandLineOptions parseCommandLine(int argc, const char* const* argv);

// The argument after `index` as a path; `index` moves onto it. Throws "Missing path after " + option
// when there is none.
std::filesystem::path takePathArgument(int& index, int argc, const char* const* argv, std::string_view option);

// The usage text (no flush of its own).
void printUsage(std::ostream& out);

} // namespace kavro_engine
