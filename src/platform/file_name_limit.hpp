#pragma once

// How long a name a folder takes for its entries. A writer that makes a name of its own from a
// target's name (a temporary file beside it) keeps within it.

#include <cstddef>
#include <filesystem>

namespace kavro_engine {

// The longest entry name that `folder` takes, counted in the units of the native name: bytes on
// POSIX systems (the folder's file system says; kPortableFileNameLimit when it cannot tell), UTF-16
// code units on Windows (kPortableFileNameLimit, the limit of every file system Windows writes to).
// An empty folder is the working folder.
std::size_t fileNameLimit(const std::filesystem::path& folder);

} // namespace kavro_engine
