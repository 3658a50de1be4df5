#pragma once

// Reading a compiled SPIR-V shader file into 32-bit words.

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kavro_engine {

// The file's bytes as words. Throws "KavroRenderer shader not found: ", "... has invalid SPIR-V
// size: " (empty or not a multiple of 4 bytes) or "... cannot be read: " followed by the path. The
// words are not validated further.
std::vector<uint32_t> loadSpirv(const std::filesystem::path& file);

} // namespace kavro_engine
