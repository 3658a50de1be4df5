#include "document/path_inside_folder.hpp"

#include <system_error>

namespace kavro_engine {

bool isPathInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::path base =
        folder.empty() ? std::filesystem::current_path(error) : std::filesystem::absolute(folder, error);
    if (error) return false;
    const std::filesystem::path target = std::filesystem::absolute(file, error);
    if (error) return false;
    std::filesystem::path normalBase = base.lexically_normal();
    if (!normalBase.has_filename() && normalBase.has_relative_path()) normalBase = normalBase.parent_path();
    const std::filesystem::path relative = target.lexically_normal().lexically_relative(normalBase);
    if (relative.empty() || relative == ".") return false;
    return *relative.begin() != "..";
}

} // namespace kavro_engine
