#pragma once

// A file created new for writing. Creation fails when anything already stands under the name (a
// file, a folder, or a symbolic link, dangling or not), so bytes written here never go through a
// link planted under that name: on POSIX O_CREAT | O_EXCL | O_NOFOLLOW, on Windows CREATE_NEW on
// the entry itself.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace kavro_engine {

class NewFile {
public:
    NewFile() = default;
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    // False when the file could not be created (it exists, its folder is missing, no permission).
    bool create(const std::filesystem::path& path);
    // Writes all of `bytes`; false on any failure or when no file is open.
    bool write(std::string_view bytes);
    // Moves the write position to `offset` bytes from the start; false on failure or when no file is open.
    bool seek(std::uint64_t offset);
    // Closes the file; false when closing failed or no file was open. The destructor closes quietly.
    bool close();

private:
    std::intptr_t handle = -1;
};

} // namespace kavro_engine
