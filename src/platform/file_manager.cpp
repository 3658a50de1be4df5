/*
 * Opens a folder by running the file manager program with the path as its only argument; a failed
 * start or nonzero exit status gives false.
 */
#include "platform/file_manager.hpp"

#include "platform/platform_constants.hpp"
#include "platform/process_launch.hpp"

namespace kavro_engine {

bool openFolderInFileManager(const std::filesystem::path& folder)
{
    ProcessRequest request;
    request.program = std::string(kFileManagerProgram);
    request.arguments = {folder.string()};
    const ProcessResult result = runProcess(request);
    return result.started && result.exitCode == 0;
}

} // namespace kavro_engine
