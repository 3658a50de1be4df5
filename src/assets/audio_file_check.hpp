#pragma once

// Checks on a sound file made before the decoder opens it: the project's rule, only a regular file within the size
// bound, and no WAV (RIFF, RIFX, RF64 or Wave64) declaring more channels than the decoder supports,
// an MS-ADPCM encoding, or a chunk ahead of its samples that runs past the file's end.

#include "document/project_folder.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kavro_engine {

inline constexpr std::string_view kAudioUnsupportedEncodingPrefix =
    "Sound file uses an unsupported WAV encoding (MS ADPCM): ";
// A WAV whose chunk ahead of the samples claims more bytes than the file holds.
inline constexpr std::string_view kAudioChunkPastEndPrefix = "Sound file has a chunk that runs past its end: ";

struct WavFormat {
    uint32_t formatTag = 0; // 1 PCM, 2 MS-ADPCM, 3 float, ...; an extensible file's sub-format
    uint32_t channels = 0;
};

// The encoding and channel count of a WAV file's format chunk; nothing when the file is not a WAV
// or has no readable format chunk.
std::optional<WavFormat> readWavFormat(const std::filesystem::path& file, const ProjectFolder& project);

// The channel count of a WAV file's format chunk; nothing when the file is not a WAV or has no
// readable format chunk.
std::optional<uint32_t> wavChannelCount(const std::filesystem::path& file, const ProjectFolder& project);

// Why the sound file of `project` must not be handed to the decoder, or empty when it may be: the
// project's rule first (a sound named in the project that leads out of it is not read), then the
// file's kind and bound, then its header. Every sound the decoder opens passes here first.
std::string audioFileRefusal(const std::filesystem::path& file, const ProjectFolder& project);

} // namespace kavro_engine
