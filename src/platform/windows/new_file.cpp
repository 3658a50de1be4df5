// Files created new with CreateFileW: CREATE_NEW fails on any existing entry, and a reparse point
// (a symbolic link or junction) under the name is taken as the entry itself, never followed.

#include "platform/new_file.hpp"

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

NewFile::~NewFile()
{
    close();
}

bool NewFile::create(const std::filesystem::path& path)
{
    close();
    const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    handle = reinterpret_cast<std::intptr_t>(file);
    return true;
}

bool NewFile::write(std::string_view bytes)
{
    if (handle == -1) return false;
    while (!bytes.empty()) {
        const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), std::numeric_limits<DWORD>::max()));
        DWORD written = 0;
        if (!WriteFile(asHandle(handle), bytes.data(), piece, &written, nullptr)) return false;
        if (written == 0) return false;
        bytes.remove_prefix(written);
    }
    return true;
}

bool NewFile::seek(std::uint64_t offset)
{
    if (handle == -1 || offset > static_cast<std::uint64_t>(std::numeric_limits<LONGLONG>::max())) return false;
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(asHandle(handle), position, nullptr, FILE_BEGIN) != 0;
}

bool NewFile::close()
{
    if (handle == -1) return false;
    const HANDLE file = asHandle(handle);
    handle = -1;
    return CloseHandle(file) != 0;
}

} // namespace kavro_engine
