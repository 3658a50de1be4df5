#pragma once

// The command line of both programs: parsed into one record, checked for forbidden combinations,
// and the usage text.

#include "document/application_mode.hpp"

#include <filesystem>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kavro_engine {

// The two programs: KavroEngine does every job; KavroEnginePlayer only plays back.
enum class ProgramKind {
    KavroEngine,
    // Returns 0 at once unless an argument is exactly "--playback" and the parsed mode is playback.
    KavroEnginePlayer,
};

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

// A command line the parser refuses: the entry routine adds a pointer to "--help" to its message.
class CommandLineError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The arguments are UTF-8 text. Argument 0 (the program) is skipped. Throws CommandLineError for an unknown option, a
// missing path and the first forbidden combination; prints nothing.
CommandLineOptions parseCommandLine(int argc, const char* const* argv);

// The argument after `index` as a path; `index` moves onto it. Throws "Missing path after " + option
// when there is none.
std::filesystem::path takePathArgument(int& index, int argc, const char* const* argv, std::string_view option);

// The name the usage text gives the program: the file name of argument 0 as it was invoked, or
// the program's own name ("KavroEngine", "KavroEnginePlayer") when that is empty.
std::string usageProgramName(const char* argv0, ProgramKind kind = ProgramKind::KavroEngine);

// The program's own name: "KavroEngine" or "KavroEnginePlayer".
std::string_view programTitle(ProgramKind kind);

// The usage text (no flush of its own), naming the program programName in its lines. KavroEngine's
// lists every job; KavroEnginePlayer's is headed with its own name and lists only playback and help.
void printUsage(std::ostream& out, std::string_view programName, ProgramKind kind = ProgramKind::KavroEngine);

} // namespace kavro_engine
