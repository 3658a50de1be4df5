#pragma once

// A fresh folder under the system's temporary folder, removed with everything in it at the end of
// the test.

#include <filesystem>
#include <string>
#include <string_view>

namespace kavro_engine::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::string readFileText(const std::filesystem::path& path);
void writeFileText(const std::filesystem::path& path, std::string_view text);

} // namespace kavro_engine::test
