#pragma once

// Hand-made pack files for the pack and program tests: entries are written byte for byte, so a
// test can declare any size, path or data it wants.

#include "support/temp_dir.hpp"

#include <snappy.h>

#include <cstdint>
#include <string>
#include <vector>

namespace kavro_engine::test {

struct RawPackEntry {
    std::string path;
    std::string data; // the file's bytes; compressed unless `compressed` is set
    bool compressed = false;
    std::int64_t declaredUncompressed = -1; // -1: the real size
    std::int64_t declaredCompressed = -1;
};

inline void appendLittleEndian(std::string& out, std::uint64_t value, int bytes)
{
    for (int index = 0; index < bytes; ++index)
        out.push_back(static_cast<char>((value >> (8 * index)) & 0xFF));
}

inline std::string packHeaderBytes(std::uint32_t entryCount, std::uint32_t version = 1)
{
    std::string bytes = "VOZIZAV1";
    appendLittleEndian(bytes, version, 4);
    appendLittleEndian(bytes, entryCount, 4);
    return bytes;
}

inline std::string packEntryBytes(const RawPackEntry& entry)
{
    std::string block = entry.data;
    if (!entry.compressed) snappy::Compress(entry.data.data(), entry.data.size(), &block);
    const std::uint64_t uncompressed =
        entry.declaredUncompressed >= 0 ? static_cast<std::uint64_t>(entry.declaredUncompressed) : entry.data.size();
    const std::uint64_t compressedSize =
        entry.declaredCompressed >= 0 ? static_cast<std::uint64_t>(entry.declaredCompressed) : block.size();
    std::string bytes;
    appendLittleEndian(bytes, entry.path.size(), 4);
    appendLittleEndian(bytes, uncompressed, 8);
    appendLittleEndian(bytes, compressedSize, 8);
    return bytes + entry.path + block;
}

inline std::string packBytes(const std::vector<RawPackEntry>& entries)
{
    std::string bytes = packHeaderBytes(static_cast<std::uint32_t>(entries.size()));
    for (const RawPackEntry& entry : entries)
        bytes += packEntryBytes(entry);
    return bytes;
}

// A project file that the pack builder accepts: no procedural assets.
inline const char* const kMinimalProjectJson = R"({"assets": [], "scenes": []})";

} // namespace kavro_engine::test
