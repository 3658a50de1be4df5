#pragma once
// Both programs hand the entry routine their command line as UTF-8 text, whatever the system's own
// command-line encoding, after making the console show UTF-8 output.

#include "platform/command_line.hpp"
#include "platform/console_output.hpp"

#include <string>
#include <vector>

namespace kavro_engine {

inline int runWithUtf8Arguments(int argc, char** argv, int (*run)(int, const char* const*))
{
    useUtf8ConsoleOutput();
    const std::vector<std::string> arguments = utf8CommandLine(argc, argv);
    std::vector<const char*> pointers;
    pointers.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments)
        pointers.push_back(argument.c_str());
    pointers.push_back(nullptr);
    return run(static_cast<int>(arguments.size()), pointers.data());
}

} // namespace kavro_engine
