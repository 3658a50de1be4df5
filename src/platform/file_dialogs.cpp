// The file dialogs' hooks, which answer in place of the system's dialogs while they are set.

#include "platform/file_dialogs.hpp"

#include "platform/native_file_dialogs.hpp"

#include <iostream>

namespace kavro_engine {

namespace {

// Before a dialog warning written to standard error (no log was given).
constexpr std::string_view kDialogWarningPrefix = "[warning] ";

ProjectFolderDialogHook& projectFolderHook()
{
    static ProjectFolderDialogHook hook;
    return hook;
}

ImportAssetsDialogHook& importAssetsHook()
{
    static ImportAssetsDialogHook hook;
    return hook;
}

} // namespace

std::optional<std::filesystem::path> chooseProjectFolder()
{
    if (projectFolderHook()) return projectFolderHook()();
    return showNativeProjectFolderDialog();
}

std::vector<std::filesystem::path> showImportAssetsDialog(const DialogLog& log)
{
    if (importAssetsHook()) return importAssetsHook()();
    return showNativeImportAssetsDialog([&log](const std::string& line) {
        if (log)
            log(line);
        else
            std::cerr << kDialogWarningPrefix << line << '\n';
    });
}

void setProjectFolderDialogHook(ProjectFolderDialogHook hook)
{
    projectFolderHook() = std::move(hook);
}

void setImportAssetsDialogHook(ImportAssetsDialogHook hook)
{
    importAssetsHook() = std::move(hook);
}

} // namespace kavro_engine
