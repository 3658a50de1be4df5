// Removal of an owned temporary folder; every error is ignored, as cleanup must never throw.

#include "app/temporary_directory.hpp"

#include <system_error>

namespace kavro_engine {

TemporaryDirectory::TemporaryDirectory(std::filesystem::path path) : path_(std::move(path)) {}

TemporaryDirectory::~TemporaryDirectory()
{
    remove();
}

void TemporaryDirectory::adopt(std::filesystem::path path)
{
    remove();
    path_ = std::move(path);
}

void TemporaryDirectory::remove()
{
    if (path_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    path_.clear();
}

} // namespace kavro_engine
