// Linux hands the program its arguments as the bytes they were given, UTF-8 on every supported
// desktop.

#include "platform/command_line.hpp"

namespace kavro_engine {

std::vector<std::string> utf8CommandLine(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int index = 0; index < argc; ++index)
        arguments.emplace_back(argv[index] != nullptr ? argv[index] : "");
    return arguments;
}

} // namespace kavro_engine
