#pragma once

// File names made from another name that must stay within a folder's name limit (a temporary file's,
// a backup's): native text, cuts that never split a character, and the hashed cut that keeps two
// names cut alike apart.

#include <cstddef>
#include <filesystem>
#include <string_view>

namespace kavro_engine {

using NativeName = std::filesystem::path::string_type;

// ASCII text as a native name (bytes on POSIX systems, UTF-16 units on Windows).
NativeName nativeText(std::string_view ascii);

// The longest start of `name` that holds at most `units` units of the native name (bytes on POSIX
// systems, UTF-16 units on Windows) and ends on a character boundary: never inside a UTF-8 sequence,
// never between the two halves of a surrogate pair. An ill-formed part is cut whole, as one character.
NativeName cutFileName(const NativeName& name, std::size_t units);

// "<cut name>~<16 hexadecimal digits>": `name` cut as cutFileName does, followed by "~" and the
// FNV-1a hash of the whole name (over the bytes of its units, low byte first), in at most `units`
// units. Names cut alike keep apart by their hashes.
NativeName cutFileNameWithHash(const NativeName& name, std::size_t units);

} // namespace kavro_engine
