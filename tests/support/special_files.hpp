#pragma once

// File-system objects that are not regular files, for tests of readers that must refuse them.

#include <filesystem>

namespace kavro_engine::test {

// Makes a named pipe (FIFO) at path. False where the system has none in its file system (Windows).
bool makeFifo(const std::filesystem::path& path);

} // namespace kavro_engine::test
