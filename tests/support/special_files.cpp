// Named pipes, devices and links for tests: mkfifo on POSIX systems; Windows' named pipes and
// devices live outside the file system.

#include "support/special_files.hpp"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace kavro_engine::test {

bool makeFifo(const std::filesystem::path& path)
{
#ifdef _WIN32
    (void)path;
    return false;
#else
    return ::mkfifo(path.c_str(), 0600) == 0;
#endif
}

bool devicesInFileSystem()
{
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

bool canMakeSymbolicLinks()
{
#ifdef _WIN32
    return false;
#else
    return true;
#endif
}

void plantLink(PlantedLink kind, const std::filesystem::path& target, const std::filesystem::path& at)
{
    if (kind == PlantedLink::Symbolic)
        std::filesystem::create_symlink(target, at);
    else
        std::filesystem::create_hard_link(target, at);
}

} // namespace kavro_engine::test
