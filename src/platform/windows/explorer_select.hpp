#pragma once

// The parameters that make explorer.exe open a file's folder with the file selected.

#include <filesystem>
#include <optional>
#include <string>

namespace kavro_engine {

// "/select," and the path in double quotes. Nothing for a path holding a double quote: Windows
// file names cannot hold one, and inside the quotes it would end the path and add parameters.
std::optional<std::wstring> explorerSelectParameters(const std::filesystem::path& file);

} // namespace kavro_engine
