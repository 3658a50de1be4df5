#pragma once

// The ".kavropack" format shared by the builder and the extractor: the magic "VOZIZAV1", version 1,
// an entry count, then entries of {pathLength u32, uncompressedSize u64, compressedSize u64, path,
// snappy raw block}, all integers little-endian, nothing else.

#include <cstdint>
#include <filesystem>
#include <istream>
#include <ostream>
#include <string>

namespace kavro_engine {

// The result of building and of extracting a pack.
struct PackBuildResult {
    bool ok = false;
    std::uint32_t fileCount = 0;
    std::uint64_t uncompressedBytes = 0;
    std::uint64_t packedBytes = 0;
    std::string error;
};

// Little-endian integers; true when the stream is still good afterwards.
bool writeU32(std::ostream& out, std::uint32_t value);
bool writeU64(std::ostream& out, std::uint64_t value);
bool readU32(std::istream& in, std::uint32_t& value);
bool readU64(std::istream& in, std::uint64_t& value);

// A non-empty path without root name or root directory and without ".." after lexical
// normalisation: it cannot leave the folder it is resolved against. No file-system access.
bool isSafeRelativePath(const std::filesystem::path& path);

// True when the path's extension is exactly ".kavropack" (case-sensitive); looks at the name only.
bool isPackPath(const std::filesystem::path& path);

} // namespace kavro_engine
