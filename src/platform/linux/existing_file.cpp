// Files opened for reading with open(2): O_NONBLOCK so that opening a FIFO or a device returns at
// once, then fstat on the opened descriptor, so the entry checked is the entry read. A stat of the
// name first keeps devices from being opened at all when nothing changes under the name.

#include "platform/existing_file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace kavro_engine {

ExistingFile::~ExistingFile()
{
    close();
}

ExistingFileStatus ExistingFile::open(const std::filesystem::path& path)
{
    close();
    // Opening a device can act on it (a serial line, a tape, a watchdog), so an entry that already
    // shows itself as no regular file is refused without an open; the fstat below still decides for
    // an entry replaced between the two.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) return ExistingFileStatus::NotRegular;
    int descriptor = -1;
    do {
        descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return ExistingFileStatus::Missing;
        if (errno == ENXIO || errno == EISDIR) return ExistingFileStatus::NotRegular; // a socket, a folder
        return ExistingFileStatus::Unreadable;
    }
    struct stat entry {};
    if (::fstat(descriptor, &entry) != 0) {
        ::close(descriptor);
        return ExistingFileStatus::Unreadable;
    }
    if (!S_ISREG(entry.st_mode)) {
        ::close(descriptor);
        return ExistingFileStatus::NotRegular;
    }
    // A regular file reads the same either way; the flag goes so that reads behave as usual.
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0) ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    handle = descriptor;
    openedSize = entry.st_size > 0 ? static_cast<std::uint64_t>(entry.st_size) : 0;
    return ExistingFileStatus::Ok;
}

std::int64_t ExistingFile::read(char* buffer, std::size_t count)
{
    if (handle < 0) return -1;
    for (;;) {
        const ssize_t got = ::read(static_cast<int>(handle), buffer, count);
        if (got < 0 && errno == EINTR) continue;
        return got < 0 ? -1 : static_cast<std::int64_t>(got);
    }
}

bool ExistingFile::seek(std::uint64_t offset)
{
    if (handle < 0 || offset > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) return false;
    return ::lseek(static_cast<int>(handle), static_cast<off_t>(offset), SEEK_SET) >= 0;
}

void ExistingFile::close()
{
    if (handle < 0) return;
    ::close(static_cast<int>(handle));
    handle = -1;
    openedSize = 0;
}

} // namespace kavro_engine
