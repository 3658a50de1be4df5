// Files opened for reading with CreateFileW; only a disk file is read. A folder is told by its
// attributes (CreateFileW does not open one without backup semantics), a device, console or pipe by
// the opened handle's type.

#include "platform/existing_file.hpp"

#include "platform/windows/windows_api.hpp"

#include <algorithm>
#include <limits>

namespace kavro_engine {

namespace {

HANDLE asHandle(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

ExistingFile::~ExistingFile()
{
    close();
}

// Closes the file held before, so after a failure the object holds none and openedSize is 0.
ExistingFileStatus ExistingFile::open(const std::filesystem::path& path)
{
    close();
    // Failed attributes decide nothing here: CreateFileW then fails too or succeeds, and its error
    // tells a missing file from an unreadable one.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return ExistingFileStatus::NotRegular;
    // Sharing all three accesses lets other programs write, rename or delete the file while it is
    // open, so openedSize can go stale.
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return ExistingFileStatus::Missing;
        return ExistingFileStatus::Unreadable;
    }
    LARGE_INTEGER size{};
    // The handle is not yet in the member here, so close() would not release it.
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        return ExistingFileStatus::NotRegular;
    }
    handle = reinterpret_cast<std::intptr_t>(file);
    openedSize = size.QuadPart > 0 ? static_cast<std::uint64_t>(size.QuadPart) : 0;
    return ExistingFileStatus::Ok;
}

// Returns -1 on failure and 0 at the end of the file. One call reads at most 4294967295 bytes, so
// a larger count comes back short.
std::int64_t ExistingFile::read(char* buffer, std::size_t count)
{
    if (handle == -1) return -1;
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count, std::numeric_limits<DWORD>::max()));
    DWORD got = 0;
    if (!::ReadFile(asHandle(handle), buffer, piece, &got, nullptr)) return -1;
    return static_cast<std::int64_t>(got);
}

bool ExistingFile::seek(std::uint64_t offset)
{
    // A larger offset would turn negative in the signed LONGLONG.
    if (handle == -1 || offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) return false;
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(asHandle(handle), position, nullptr, FILE_BEGIN) != 0;
}

// The value -1 marks a closed file, which makes a second call harmless.
void ExistingFile::close()
{
    if (handle == -1) return;
    CloseHandle(asHandle(handle));
    handle = -1;
    openedSize = 0;
}

} // namespace kavro_engine
