// Hostile paths for tests: a name too long, a link loop and a folder that may not be searched.

#include "support/hostile_paths.hpp"

#include "support/special_files.hpp"

namespace kavro_engine::test {

std::string tooLongName()
{
    return std::string(300, 'n');
}

bool refusesTooLongNames(const std::filesystem::path& root)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(root / tooLongName(), error);
    return static_cast<bool>(error) && status.type() != std::filesystem::file_type::not_found;
}

HostilePaths::HostilePaths(const std::filesystem::path& root)
{
    if (refusesTooLongNames(root))
        cases_.push_back({"name too long", root / tooLongName()});
    else
        skipped_.push_back("name too long");

    if (canMakeSymbolicLinks()) {
        const std::filesystem::path loop = root / "loop";
        std::error_code error;
        std::filesystem::create_symlink("loop", loop, error);
        if (!error) cases_.push_back({"link loop", loop});
    }
    if (!canMakeSymbolicLinks()) skipped_.push_back("link loop");

    locked_ = root / "locked";
    std::error_code error;
    std::filesystem::create_directories(locked_, error);
    std::filesystem::permissions(locked_, std::filesystem::perms::none, error);
    // Whether the lock holds for this user: root, for one, reads the folder all the same.
    std::error_code probe;
    std::filesystem::directory_iterator listing(locked_, probe);
    if (!error && probe) {
        cases_.push_back({"folder without permission", locked_ / "inner"});
    } else {
        skipped_.push_back("folder without permission");
    }
}

HostilePaths::~HostilePaths()
{
    std::error_code error;
    std::filesystem::permissions(locked_, std::filesystem::perms::owner_all, error);
}

} // namespace kavro_engine::test
