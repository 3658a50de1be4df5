#pragma once

// A fresh folder under the temporary directory for one benchmark, removed with everything in it
// when the value goes.

#include <filesystem>
#include <random>
#include <string>
#include <system_error>

class BenchFolder {
public:
    explicit BenchFolder(const std::string& prefix)
    {
        std::random_device device;
        path_ = std::filesystem::temp_directory_path() / (prefix + std::to_string(device()) + std::to_string(device()));
        std::filesystem::create_directories(path_);
    }
    ~BenchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    BenchFolder(const BenchFolder&) = delete;
    BenchFolder& operator=(const BenchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
