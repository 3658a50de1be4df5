#include "document/path_inside_folder.hpp"

#include "document/document_constants.hpp"

#include <stdexcept>
#include <string>
#include <system_error>

namespace kavro_engine {

namespace {

// The candidate relative to the folder, both lexically normal; a trailing separator of the folder
// does not count as an element.
std::filesystem::path lexicalRelative(const std::filesystem::path& candidate, const std::filesystem::path& folder)
{
    std::filesystem::path normalFolder = folder.lexically_normal();
    if (!normalFolder.has_filename() && normalFolder.has_relative_path()) normalFolder = normalFolder.parent_path();
    return candidate.lexically_normal().lexically_relative(normalFolder);
}

bool staysBelow(const std::filesystem::path& relative)
{
    return !relative.empty() && !relative.is_absolute() && *relative.begin() != "..";
}

// Follows the refusal of a file named with ".." after a link: the file.
constexpr std::string_view kDotsAfterLinkPrefix = "Refused: \"..\" after a link names another file once unpacked: ";

// Where a name leads once its links are resolved; empty when the file system cannot tell.
std::filesystem::path realLocation(const std::filesystem::path& name)
{
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(name, error);
    if (error) return {};
    std::filesystem::path real = std::filesystem::weakly_canonical(absolute, error);
    return error ? std::filesystem::path() : real;
}

// Whether a name below `folder` leads elsewhere as written than made normal: a ".." after a link climbs
// from where the link leads, while an unpacked copy of the project, which holds no links, climbs from
// the link's own folder. The folder's own spelling is the same on both sides.
bool dotsAfterLinkLeadElsewhere(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    const std::filesystem::path below = file.lexically_relative(folder);
    if (below.empty() || below.lexically_normal() == below) return false;
    const std::filesystem::path written = realLocation(folder / below);
    const std::filesystem::path normal = realLocation(folder / below.lexically_normal());
    return !written.empty() && !normal.empty() && written != normal;
}

} // namespace

bool isPathInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::path base =
        folder.empty() ? std::filesystem::current_path(error) : std::filesystem::absolute(folder, error);
    if (error) return false;
    const std::filesystem::path target = std::filesystem::absolute(file, error);
    if (error) return false;
    const std::filesystem::path relative = lexicalRelative(target, base);
    return relative != "." && staysBelow(relative);
}

bool isRealPathInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::path base = folder.empty() ? std::filesystem::current_path(error) : folder;
    if (error) return false;
    const std::filesystem::path realFolder = std::filesystem::weakly_canonical(std::filesystem::absolute(base), error);
    if (error) return false;
    const std::filesystem::path realFile = std::filesystem::weakly_canonical(std::filesystem::absolute(file), error);
    if (error) return false;
    return isPathInsideFolder(realFile, realFolder);
}

void requireRealPathInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    if (!isRealPathInsideFolder(file, folder))
        throw std::runtime_error(std::string(kPathLeavesFolderPrefix) + file.string());
}

void requireWritePathInsideFolder(const std::filesystem::path& file, const std::filesystem::path& folder)
{
    std::error_code error;
    const std::filesystem::path absoluteFile = std::filesystem::absolute(file, error);
    bool inside = !error && absoluteFile.has_filename();
    if (inside) {
        const std::filesystem::path base = folder.empty() ? std::filesystem::current_path(error) : folder;
        const std::filesystem::path realFolder =
            error ? std::filesystem::path() : std::filesystem::weakly_canonical(std::filesystem::absolute(base), error);
        const std::filesystem::path realParent =
            error ? std::filesystem::path() : std::filesystem::weakly_canonical(absoluteFile.parent_path(), error);
        inside = !error && isPathInsideFolder(realParent / absoluteFile.filename(), realFolder);
    }
    if (!inside) throw std::runtime_error(std::string(kPathLeavesFolderPrefix) + file.string());
}

std::filesystem::path projectSourceFile(const std::filesystem::path& projectFolder, const std::filesystem::path& source)
{
    if (source.is_absolute()) return source.lexically_normal();
    return (projectFolder / source).lexically_normal();
}

bool isProjectSourceInside(const std::filesystem::path& projectFolder, const std::filesystem::path& source)
{
    if (source.empty()) return false;
    const std::filesystem::path file = projectSourceFile(projectFolder, source);
    return isPathInsideFolder(file, projectFolder) && isRealPathInsideFolder(file, projectFolder);
}

std::filesystem::path requireProjectSourceInside(const std::filesystem::path& projectFolder,
                                                 const std::filesystem::path& source)
{
    const std::filesystem::path file = projectSourceFile(projectFolder, source);
    if (!isProjectSourceInside(projectFolder, source))
        throw std::runtime_error(std::string(kPathLeavesFolderPrefix) + file.string());
    return file;
}

std::string projectFileReadRefusal(const std::filesystem::path& file, const std::filesystem::path& projectFolder)
{
    if (!isPathInsideFolder(file, projectFolder)) return {};
    // A name the file system refuses as written (one longer than it takes) is not a file that leaves
    // the folder: its reader, which walks the same name, cannot open it either and says so in its own
    // words, naming the file.
    std::error_code error;
    const std::filesystem::file_type type = std::filesystem::symlink_status(file, error).type();
    if (error && type != std::filesystem::file_type::not_found) return {};
    if (!isRealPathInsideFolder(file, projectFolder)) return std::string(kPathLeavesFolderPrefix) + file.string();
    if (dotsAfterLinkLeadElsewhere(file, projectFolder)) return std::string(kDotsAfterLinkPrefix) + file.string();
    return {};
}

bool isPathInsideDirectory(const std::filesystem::path& root, const std::filesystem::path& candidate)
{
    return staysBelow(lexicalRelative(candidate, root));
}

bool isPlainFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name) {
        if (c == '/' || c == '\\' || c == ':' || c == '\0') return false;
    }
    return true;
}

} // namespace kavro_engine
