// miniaudio's file callbacks over ExistingFile: the open never blocks and refuses anything but a
// regular file, so a FIFO or device under a sound's name never holds the decoder or the loader thread.

#include "assets/audio_file_open.hpp"

#include "document/bounded_file_read.hpp"
#include "document/project_file_read.hpp"
#include "platform/existing_file.hpp"

#include <cstdint>
#include <exception>
#include <new>
#include <string>

namespace kavro_engine {
namespace {

struct VfsFile {
    ExistingFile file;
    std::uint64_t position = 0; // the read position, which ExistingFile does not report
};

VfsFile* asFile(ma_vfs_file file)
{
    return static_cast<VfsFile*>(file);
}

ma_result openFile(const std::filesystem::path& path, ma_uint32 openMode, ma_vfs_file* out)
{
    if (!out) return MA_INVALID_ARGS;
    *out = nullptr;
    if ((openMode & MA_OPEN_MODE_WRITE) != 0) return MA_ACCESS_DENIED;
    auto* opened = new (std::nothrow) VfsFile;
    if (!opened) return MA_OUT_OF_MEMORY;
    const ProjectFileRead status = openAudioLibraryFile(path, kSoundFileMaxBytes, opened->file);
    if (!status.ok()) {
        delete opened;
        if (status.status == ProjectFileReadStatus::Missing) return MA_DOES_NOT_EXIST;
        if (status.status == ProjectFileReadStatus::Refused) return MA_INVALID_FILE;
        return MA_ACCESS_DENIED;
    }
    *out = opened;
    return MA_SUCCESS;
}

ma_result onOpen(ma_vfs*, const char* path, ma_uint32 openMode, ma_vfs_file* out)
{
    if (!path) return MA_INVALID_ARGS;
    return openFile(std::filesystem::path(path), openMode, out);
}

ma_result onOpenW(ma_vfs*, const wchar_t* path, ma_uint32 openMode, ma_vfs_file* out)
{
    if (!path) return MA_INVALID_ARGS;
    // Where paths are bytes, a wide path is converted, which may fail.
    try {
        return openFile(std::filesystem::path(std::wstring(path)), openMode, out);
    } catch (const std::exception&) {
        if (out) *out = nullptr;
        return MA_INVALID_ARGS;
    }
}

ma_result onClose(ma_vfs*, ma_vfs_file file)
{
    delete asFile(file);
    return MA_SUCCESS;
}

ma_result onRead(ma_vfs*, ma_vfs_file file, void* destination, size_t count, size_t* bytesRead)
{
    if (bytesRead) *bytesRead = 0;
    if (!file || (!destination && count > 0)) return MA_INVALID_ARGS;
    VfsFile& opened = *asFile(file);
    std::size_t filled = 0;
    while (filled < count) {
        const std::int64_t got = opened.file.read(static_cast<char*>(destination) + filled, count - filled);
        if (got < 0) return MA_IO_ERROR;
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
        opened.position += static_cast<std::uint64_t>(got);
        if (bytesRead) *bytesRead = filled;
    }
    // As with stdio: a short read is a success, nothing read at the end is the end.
    if (filled == 0 && count > 0) return MA_AT_END;
    return MA_SUCCESS;
}

ma_result onWrite(ma_vfs*, ma_vfs_file, const void*, size_t, size_t* bytesWritten)
{
    if (bytesWritten) *bytesWritten = 0;
    return MA_ACCESS_DENIED;
}

ma_result onSeek(ma_vfs*, ma_vfs_file file, ma_int64 offset, ma_seek_origin origin)
{
    if (!file) return MA_INVALID_ARGS;
    VfsFile& opened = *asFile(file);
    ma_int64 base = 0;
    if (origin == ma_seek_origin_current) base = static_cast<ma_int64>(opened.position);
    if (origin == ma_seek_origin_end) base = static_cast<ma_int64>(opened.file.size());
    // Both terms are at most a file's size or an offset the decoder computed; a sum outside the file
    // or past what an int64 holds is refused rather than wrapped. A seek past the end fails too: a
    // reader skipping a chunk that claims more than the file holds stops there instead of seeking on
    // through sizes the file never had.
    if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return MA_BAD_SEEK;
    const auto target = static_cast<std::uint64_t>(base + offset);
    if (target > opened.file.size()) return MA_BAD_SEEK;
    if (!opened.file.seek(target)) return MA_BAD_SEEK;
    opened.position = target;
    return MA_SUCCESS;
}

ma_result onTell(ma_vfs*, ma_vfs_file file, ma_int64* cursor)
{
    if (!file || !cursor) return MA_INVALID_ARGS;
    *cursor = static_cast<ma_int64>(asFile(file)->position);
    return MA_SUCCESS;
}

ma_result onInfo(ma_vfs*, ma_vfs_file file, ma_file_info* info)
{
    if (!file || !info) return MA_INVALID_ARGS;
    info->sizeInBytes = asFile(file)->file.size();
    return MA_SUCCESS;
}

} // namespace

ma_vfs* existingFileVfs()
{
    // miniaudio reads the callbacks through the ma_vfs pointer; it never writes to them.
    static ma_vfs_callbacks callbacks = {onOpen, onOpenW, onClose, onRead, onWrite, onSeek, onTell, onInfo};
    return &callbacks;
}

} // namespace kavro_engine
