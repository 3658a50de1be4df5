// The crash handlers' default folder, the same on every system: "crash_dumps" beside the executable.

#include "platform/crash_reports.hpp"

#include "platform/executable_path.hpp"

namespace kavro_engine {

namespace {

constexpr const char* kCrashFolderName = "crash_dumps";

} // namespace

void installCrashHandlers()
{
    const std::filesystem::path folder = executableFolder();
    installCrashHandlers(folder.empty() ? std::filesystem::path(kCrashFolderName) : folder / kCrashFolderName);
}

} // namespace kavro_engine
