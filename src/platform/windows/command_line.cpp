// The command line on Windows: main's argv holds the arguments converted to the ANSI code page,
// which loses every letter outside it; the UTF-16 command line keeps them.

#include "platform/command_line.hpp"

#include "platform/windows/wide_text.hpp"
#include "platform/windows/windows_api.hpp"
// CommandLineToArgvW needs the types of windows.h.
#include <shellapi.h>

namespace kavro_engine {

std::vector<std::string> utf8CommandLine(int argc, char** argv)
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    if (wide == nullptr) {
        for (int index = 0; index < argc; ++index)
            arguments.emplace_back(argv[index] != nullptr ? argv[index] : "");
        return arguments;
    }
    for (int index = 0; index < count; ++index)
        arguments.push_back(utf8FromWide(wide[index]));
    LocalFree(wide);
    return arguments;
}

} // namespace kavro_engine
