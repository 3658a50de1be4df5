#pragma once
// Opening a sound file with miniaudio by its path in the system's own path encoding: a char path
// where paths are bytes, a wide one where they are UTF-16. Narrowing a wide path would lose the
// letters outside the system's code page, and the file with them.

#include <miniaudio.h>

#include <filesystem>

namespace kavro_engine {

namespace audio_file_open_detail {

inline ma_result initDecoder(const char* file, const ma_decoder_config* config, ma_decoder* decoder)
{
    return ma_decoder_init_file(file, config, decoder);
}

inline ma_result initDecoder(const wchar_t* file, const ma_decoder_config* config, ma_decoder* decoder)
{
    return ma_decoder_init_file_w(file, config, decoder);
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

// ma_decoder_init_file over `file`.
inline ma_result initAudioDecoder(const std::filesystem::path& file, const ma_decoder_config& config,
                                  ma_decoder& decoder)
{
    return audio_file_open_detail::initDecoder(file.c_str(), &config, &decoder);
}

// ma_resource_manager_data_source_init over `file`, without notifications.
inline ma_result initAudioDataSource(ma_resource_manager& manager, const std::filesystem::path& file, ma_uint32 flags,
                                     ma_resource_manager_data_source& source)
{
    return audio_file_open_detail::initDataSource(&manager, file.c_str(), flags, &source);
}

} // namespace kavro_engine
