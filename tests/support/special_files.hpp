#pragma once

// File-system objects that are not regular files, for tests of readers that must refuse them.

#include <filesystem>

namespace kavro_engine::test {

// Makes a named pipe (FIFO) at path. False where the system has none in its file system (Windows).
bool makeFifo(const std::filesystem::path& path);

// True where devices such as "/dev/null" and "/dev/zero" lie in the file system (not on Windows).
bool devicesInFileSystem();

// True where std::filesystem makes symbolic links (mingw-w64's library on Windows does not).
bool canMakeSymbolicLinks();

} // namespace kavro_engine::test
