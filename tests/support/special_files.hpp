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

// A link planted at a name a writer is about to write, for tests that it replaces the link rather
// than writing through it.
enum class PlantedLink { Symbolic, Hard };

// Makes a link of that kind at `at` to the file `target`.
void plantLink(PlantedLink kind, const std::filesystem::path& target, const std::filesystem::path& at);

} // namespace kavro_engine::test
