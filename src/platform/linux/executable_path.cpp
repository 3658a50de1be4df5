// The running executable's path, read from the kernel's link to it.

#include "platform/executable_path.hpp"

#include "platform/platform_constants.hpp"

#include <unistd.h>
#include <vector>

namespace kavro_engine {

namespace {

constexpr std::string_view kSelfExecutableLink = "/proc/self/exe";
constexpr std::size_t kExecutablePathInitialBuffer = 512;

} // namespace

std::string executablePath()
{
    const std::string link(kSelfExecutableLink);
    std::vector<char> buffer(kExecutablePathInitialBuffer);
    for (;;) {
        const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
        if (length <= 0) return {};
        // A result that fills the buffer may have been cut: grow and ask again.
        if (static_cast<std::size_t>(length) < buffer.size())
            return std::string(buffer.data(), static_cast<std::size_t>(length));
        buffer.resize(buffer.size() * 2);
    }
}

std::filesystem::path executableFolder()
{
    const std::string path = executablePath();
    if (path.empty()) return {};
    return std::filesystem::path(path).parent_path();
}

std::string_view executableFileSuffix()
{
    return {};
}

} // namespace kavro_engine
