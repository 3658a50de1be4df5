#pragma once

// The "file://" URI that the session bus's file manager call takes.

#include <filesystem>
#include <string>

namespace kavro_engine {

// The "file://" URI of an absolute path: every byte but the unreserved ones and "/" percent-encoded.
std::string fileUri(const std::filesystem::path& path);

} // namespace kavro_engine
