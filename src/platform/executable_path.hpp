#pragma once

// Where the running program file lies; the crash-report folder is found beside it.

#include <filesystem>
#include <string>
#include <string_view>

namespace kavro_engine {

// The full path of the running executable (UTF-8); empty when it cannot be obtained.
std::string executablePath();

// The folder that holds the running executable; empty when its path is unknown.
std::filesystem::path executableFolder();

// What the system adds to a program's name to make its file name: ".exe" on Windows, nothing on
// Linux.
std::string_view executableFileSuffix();

} // namespace kavro_engine
