#pragma once

// Reading a compiled SPIR-V shader file into 32-bit words.

#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace kavro_engine {

// The file's bytes as words. Throws "KavroRenderer shader not found: ", "... has invalid SPIR-V
// size: " (empty or not a multiple of 4 bytes) or "... cannot be read: " followed by the path. The
// words are not validated further.
std::vector<uint32_t> loadSpirv(const std::filesystem::path& file);

// The prefixes of a SPIR-V reader's errors, each followed by the path.
struct SpirvFileErrors {
    std::string_view cannotOpen;  // missing, or no regular file (a folder, a FIFO)
    std::string_view invalidSize; // empty or not a multiple of 4 bytes
    std::string_view cannotRead;  // unreadable, or past the bound of the program's files
};

// As loadSpirv, with the caller's error prefixes.
std::vector<uint32_t> loadSpirvWords(const std::filesystem::path& file, const SpirvFileErrors& errors);

} // namespace kavro_engine
