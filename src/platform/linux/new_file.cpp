// Files created new with open(2): exclusive, never through a link, closed on exec.

#include "platform/new_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

namespace kavro_engine {

namespace {

constexpr mode_t kNewFileMode = 0666; // narrowed by the process's umask, as for any new file

} // namespace

NewFile::~NewFile()
{
    close();
}

bool NewFile::create(const std::filesystem::path& path)
{
    close();
    int descriptor = -1;
    do {
        descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode);
    } while (descriptor < 0 && errno == EINTR);
    handle = descriptor;
    return descriptor >= 0;
}

bool NewFile::write(std::string_view bytes)
{
    if (handle < 0) return false;
    const int descriptor = static_cast<int>(handle);
    while (!bytes.empty()) {
        const ssize_t written = ::write(descriptor, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

bool NewFile::seek(std::uint64_t offset)
{
    if (handle < 0 || offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    return ::lseek(static_cast<int>(handle), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

bool NewFile::close()
{
    if (handle < 0) return false;
    const int descriptor = static_cast<int>(handle);
    handle = -1;
    // POSIX leaves the descriptor's state unspecified after EINTR; Linux has closed it, so no retry.
    return ::close(descriptor) == 0;
}

} // namespace kavro_engine
