#pragma once

// Unpacking a pack into a fresh folder, from which playback loads the project like any project.

#include "app/pack_file.hpp"

#include <filesystem>
#include <string>

namespace kavro_engine {

class TemporaryDirectory;

// Unpacks packFile into extractionFolder, which must not exist yet and is created exclusively (an
// existing folder is never reused). When owner is given it takes the folder as soon as it has been
// created, so that it is removed after any later failure. On success projectFile holds
// extractionFolder / "project.kavro.json". No declared size is trusted beyond the rest of the file.
PackBuildResult extractPack(const std::filesystem::path& packFile, const std::filesystem::path& extractionFolder,
                            std::filesystem::path& projectFile, TemporaryDirectory* owner = nullptr);

// Writes one extracted file, creating its folders.
bool writeExtractedFile(const std::filesystem::path& target, const std::string& content, std::string& error);

} // namespace kavro_engine
