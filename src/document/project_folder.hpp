#pragma once

// The project a read belongs to: the folder that holds its project file. Every read of a project's
// files is handed one, so the project's rule (what the pack refuses is never read) applies to all of
// them; there is no such read without it.

#include <filesystem>
#include <utility>

namespace kavro_engine {

class ProjectFolder {
public:
    // A project file named without a folder lies in the current folder: an empty path names ".".
    explicit ProjectFolder(std::filesystem::path folder) : folder_(folder.empty() ? "." : std::move(folder)) {}
    // The folder of the project whose file is `projectFile`.
    static ProjectFolder ofProjectFile(const std::filesystem::path& projectFile)
    {
        return ProjectFolder(projectFile.parent_path());
    }

    const std::filesystem::path& path() const { return folder_; }

private:
    std::filesystem::path folder_;
};

} // namespace kavro_engine
