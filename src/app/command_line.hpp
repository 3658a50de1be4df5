#pragma once

// The command line of both programs: parsed into one record, checked for forbidden combinations,
// and the usage text.

#include "document/application_mode.hpp"

#include <filesystem>
#include <ostream>
#include <string_view>

namespace kavro_engine {

struct CommandLineOptions {
    ApplicationMode mode = ApplicationMode::Editor;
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

// The arguments are UTF-8 text. Argument 0 (the program) is skipped. Throws std::runtime_error for an unknown
// option, a missing path and the first forbidden combination; prints nothing.
CommandLineOptions parseCommandLine(int argc, const char* const* argv);

// The argument after `index` as a path; `index` moves onto it. Throws "Missing path after " + option
// when there is none.
std::filesystem::path takePathArgument(int& index, int argc, const char* const* argv, std::string_view option);

// The usage text of both programs (no flush of its own); its program lines name "KavroEngine" by
// its file name on this system.
void printUsage(std::ostream& out);

} // namespace kavro_engine
