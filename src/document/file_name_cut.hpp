#pragma once

// Cutting a file name short without splitting a character, for names made from another name that
// must stay within a folder's name limit (a temporary file's, a backup's).

#include <cstddef>
#include <filesystem>

namespace kavro_engine {

// The longest start of `name` that holds at most `units` units of the native name (bytes on POSIX
// systems, UTF-16 units on Windows) and ends on a character boundary: never inside a UTF-8 sequence,
// never between the two halves of a surrogate pair. Bytes that are no UTF-8 count one each.
std::filesystem::path::string_type cutFileName(const std::filesystem::path::string_type& name, std::size_t units);

} // namespace kavro_engine
