#pragma once

// File names of a chosen length, up to the longest one a folder takes: for the writers that must
// write every name the file system takes.

#include "platform/file_name_limit.hpp"

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kavro_engine::test {

// A name of exactly `length` characters that ends with `ending`, ASCII only, so that bytes (POSIX) and
// UTF-16 units (Windows) count alike.
inline std::string fileNameOfLength(std::size_t length, std::string_view ending = {})
{
    return std::string(length - ending.size(), 'n') + std::string(ending);
}

// The lengths worth writing in `folder`: 250 (whose temporary name passes the limit) and the longest
// name the folder takes.
inline std::vector<std::size_t> longFileNameLengths(const std::filesystem::path& folder)
{
    const std::size_t longest = fileNameLimit(folder);
    if (longest <= 250) return {longest};
    return {250, longest};
}

} // namespace kavro_engine::test
