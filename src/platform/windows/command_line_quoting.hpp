#pragma once

// The one command line that CreateProcessW takes, built from an argument vector so that the started
// program's C runtime (and CommandLineToArgvW) splits it back into exactly those arguments.

#include <optional>
#include <string>
#include <vector>

namespace kavro_engine {

// One argument in the C runtime's quoting: unchanged when it is not empty and holds no space, tab,
// line break or double quote; otherwise in double quotes, with each double quote and each run of
// backslashes before a double quote (or before the closing quote) escaped by backslashes.
std::wstring quoteCommandLineArgument(const std::wstring& argument);

// The program text (argv[0], which the C runtime reads without backslash escapes: in double quotes
// when it holds a space or tab) and every argument quoted, separated by single spaces. Nothing when
// the program text holds a double quote, which argv[0] cannot carry.
std::optional<std::wstring> windowsCommandLine(const std::wstring& program, const std::vector<std::wstring>& arguments);

} // namespace kavro_engine
