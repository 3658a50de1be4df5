#pragma once

// Files that must never be seen half-written: the bytes go to "<target>.tmp", which is then renamed
// over the target in one step. The old file stays complete until the rename replaces it.

#include <filesystem>
#include <string_view>

namespace kavro_engine {

// Throws std::runtime_error when the temporary file cannot be written or moved; a failed move
// removes the temporary file and leaves the target as it was.
void writeFileAtomically(const std::filesystem::path& target, std::string_view bytes);

std::filesystem::path temporaryPathFor(const std::filesystem::path& target);

} // namespace kavro_engine
