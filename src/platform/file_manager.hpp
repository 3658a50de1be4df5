#pragma once

// Showing a folder in the desktop's file manager.

#include <filesystem>

namespace kavro_engine {

// Opens `folder` with xdg-open, the path passed as one argument (no shell). True when the program
// ran and exited with status 0.
bool openFolderInFileManager(const std::filesystem::path& folder);

} // namespace kavro_engine
