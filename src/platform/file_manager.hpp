#pragma once

// Showing a folder or a file in the desktop's file manager.

#include <filesystem>

namespace kavro_engine {

// Opens `folder` in the file manager (Linux: xdg-open with the path as one argument, no shell;
// Windows: Explorer through the shell's "explore" verb). True when the file manager was started.
bool openFolderInFileManager(const std::filesystem::path& folder);

// Shows `file` selected in its folder. Linux: the session's file manager through the freedesktop
// org.freedesktop.FileManager1.ShowItems call (gdbus, else dbus-send; no shell), else the containing
// folder with xdg-open. Windows: explorer.exe "/select," and the quoted path. True when either worked.
bool showFileInFileManager(const std::filesystem::path& file);

} // namespace kavro_engine
