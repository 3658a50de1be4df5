#pragma once

// Checks on a sound file's header made before the decoder opens it: a WAV (RIFF, RIFX, RF64 or
// Wave64) declaring more channels than the decoder supports is refused.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kavro_engine {

// The channel count of a WAV file's format chunk; nothing when the file is not a WAV or has no
// readable format chunk.
std::optional<uint32_t> wavChannelCount(const std::filesystem::path& file);

// Why the sound file must not be handed to the decoder, or empty when it may be.
std::string audioFileRefusal(const std::filesystem::path& file);

} // namespace kavro_engine
