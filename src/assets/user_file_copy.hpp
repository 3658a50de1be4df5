#pragma once

// Copying a file the user picked into the project: the source is opened without blocking and read only
// when it is a regular file (a link to one is fine), so a FIFO, a device or a folder under its name is
// never waited on; the copy is written whole through the atomic writer or not at all.

#include <filesystem>
#include <vector>

namespace kavro_engine {

// Copies `from` to `to`, which must not exist yet; a write below `insideFolder` (when given) may not
// leave it, and the tidy of leftover temporary files after it leaves every file of `keep` (what the
// project lists). False, with nothing written, when no regular file stands at `from` (nothing there, a
// dangling link, a folder, a FIFO, a device, a socket): the caller's "missing" case.
// Throws std::filesystem::filesystem_error "copy_file" when `to` exists already or the source cannot be
// opened or read to its end, and the atomic writer's errors when the copy cannot be written.
bool copyUserFile(const std::filesystem::path& from, const std::filesystem::path& to,
                  const std::filesystem::path& insideFolder = {}, const std::vector<std::filesystem::path>& keep = {});

// The name a user's file or folder takes in the project: the native name as the program shows it
// (utf8TextOfNative: bytes that are not UTF-8 become U+FFFD), with control characters, which Windows
// names cannot hold, also U+FFFD. Every system can hold it and every project file can store it; a
// name that is already so comes back unchanged.
std::filesystem::path portableFileName(const std::filesystem::path& name);

} // namespace kavro_engine
