#pragma once

// The two file dialogs of the program: the folder picker for a new project and the multi-file
// chooser of the asset import. Windows shows the system's file-open dialog (IFileOpenDialog); Linux
// zenity's file chooser, and without zenity nothing is chosen. Main thread only.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kavro_engine {

using DialogLog = std::function<void(const std::string&)>;
using ProjectFolderDialogHook = std::function<std::optional<std::filesystem::path>()>;
using ImportAssetsDialogHook = std::function<std::vector<std::filesystem::path>()>;

// The folder the user chose for a new project; nothing when the user cancelled or no dialog could
// be shown.
std::optional<std::filesystem::path> chooseProjectFolder();

// The files chosen for import, in the dialog's order; empty when the user cancelled or no dialog
// could be shown. Why no dialog could be shown goes to log as one warning (standard error, after
// "[warning] ", when log is empty).
std::vector<std::filesystem::path> showImportAssetsDialog(const DialogLog& log = {});

// While a hook is set, its dialog shows nothing and returns what the hook gives (tests, scripted
// runs). An empty function removes the hook.
void setProjectFolderDialogHook(ProjectFolderDialogHook hook);
void setImportAssetsDialogHook(ImportAssetsDialogHook hook);

} // namespace kavro_engine
