#pragma once

// Showing a folder or a file in the desktop's file manager.

#include <filesystem>
#include <string>

namespace kavro_engine {

// Opens `folder` with xdg-open, the path passed as one argument (no shell). True when the program
// ran and exited with status 0.
bool openFolderInFileManager(const std::filesystem::path& folder);

// The "file://" URI of an absolute path: every byte but the unreserved ones and "/" percent-encoded.
std::string fileUri(const std::filesystem::path& path);

// Asks the session's file manager to show `file` selected in its folder (the freedesktop
// org.freedesktop.FileManager1.ShowItems call, made with gdbus, else dbus-send; no shell). When
// neither answers, opens the containing folder with xdg-open instead. True when either worked.
bool showFileInFileManager(const std::filesystem::path& file);

} // namespace kavro_engine
