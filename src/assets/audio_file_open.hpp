#pragma once
// Opening a sound file with miniaudio by its path in the system's own path encoding: a char path
// where paths are bytes, a wide one where they are UTF-16. Narrowing a wide path would lose the
// letters outside the system's code page, and the file with them.
//
// miniaudio's own file access opens with fopen, which waits for a writer on a FIFO and reads a device
// without end; every open here goes through `existingFileVfs` instead, which opens without blocking and
// only a regular file.

#include <miniaudio.h>

#include <filesystem>

namespace kavro_engine {

// miniaudio's file callbacks over ExistingFile: reads only, of regular files only. One instance serves
// every decoder and resource manager; each open file holds its own state, so streams may read on
// miniaudio's threads.
ma_vfs* existingFileVfs();

namespace audio_file_open_detail {

inline ma_result initDecoder(const char* file, const ma_decoder_config* config, ma_decoder* decoder)
{
    return ma_decoder_init_vfs(existingFileVfs(), file, config, decoder);
}

inline ma_result initDecoder(const wchar_t* file, const ma_decoder_config* config, ma_decoder* decoder)
{
    return ma_decoder_init_vfs_w(existingFileVfs(), file, config, decoder);
}

inline ma_result initDataSource(ma_resource_manager* manager, const char* file, ma_uint32 flags,
                                ma_resource_manager_data_source* source)
{
    return ma_resource_manager_data_source_init(manager, file, flags, nullptr, source);
}

inline ma_result initDataSource(ma_resource_manager* manager, const wchar_t* file, ma_uint32 flags,
                                ma_resource_manager_data_source* source)
{
    return ma_resource_manager_data_source_init_w(manager, file, flags, nullptr, source);
}

} // namespace audio_file_open_detail

// A decoder over `file`, read through existingFileVfs.
inline ma_result initAudioDecoder(const std::filesystem::path& file, const ma_decoder_config& config,
                                  ma_decoder& decoder)
{
    return audio_file_open_detail::initDecoder(file.c_str(), &config, &decoder);
}

// ma_resource_manager_data_source_init over `file`, without notifications; the manager reads through
// the VFS it was made with (the audio player gives its engine existingFileVfs).
inline ma_result initAudioDataSource(ma_resource_manager& manager, const std::filesystem::path& file, ma_uint32 flags,
                                     ma_resource_manager_data_source& source)
{
    return audio_file_open_detail::initDataSource(&manager, file.c_str(), flags, &source);
}

} // namespace kavro_engine
