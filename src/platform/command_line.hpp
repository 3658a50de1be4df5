#pragma once

// The program's command-line arguments as UTF-8 text.

#include <string>
#include <vector>

namespace kavro_engine {

// argv[0] onward in UTF-8. Linux: argv as it is. Windows: the process's UTF-16 command line split
// as the C runtime splits it, so that a path with letters outside the ANSI code page arrives whole
// (argv, converted through that code page, is the fallback when the split fails).
std::vector<std::string> utf8CommandLine(int argc, char** argv);

} // namespace kavro_engine
