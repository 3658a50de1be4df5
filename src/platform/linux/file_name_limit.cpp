// The name limit from pathconf(3), which asks the file system that holds the folder.

#include "platform/file_name_limit.hpp"

#include "platform/platform_constants.hpp"

#include <unistd.h>

namespace kavro_engine {

std::size_t fileNameLimit(const std::filesystem::path& folder)
{
    const std::filesystem::path asked = folder.empty() ? std::filesystem::path(".") : folder;
    // -1 for a folder that is missing or unreadable, and for a file system without a limit.
    const long limit = ::pathconf(asked.c_str(), _PC_NAME_MAX);
    if (limit <= 0) return kPortableFileNameLimit;
    return static_cast<std::size_t>(limit);
}

} // namespace kavro_engine
