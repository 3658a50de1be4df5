#pragma once

// Owns one folder and removes it with everything in it when destroyed (the folder into which a
// pack is extracted lives exactly as long as the run that uses it, also after an error).

#include <filesystem>

namespace kavro_engine {

class TemporaryDirectory {
public:
    TemporaryDirectory() = default;
    explicit TemporaryDirectory(std::filesystem::path path);
    ~TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;

    // Takes a folder that this process created; a folder held before is removed first.
    void adopt(std::filesystem::path path);
    // Removes the folder now (errors ignored) and holds nothing afterwards.
    void remove();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

} // namespace kavro_engine
