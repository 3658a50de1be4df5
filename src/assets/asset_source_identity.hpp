#pragma once

// What the asset caches know a source file by: where it is, its size and write time, and the hash
// of its bytes. The preview-mesh cache keys meshes by it, the raster trace cache keys traced outlines
// by the hash, and the editor's preview service keys metadata and thumbnails by it.

#include "assets/file_stamp.hpp"
#include "document/project_folder.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kavro_engine {

struct AssetSourceIdentity {
    std::filesystem::path file;
    std::optional<FileStamp> stamp;      // empty when the size or the write time cannot be read
    std::optional<uint64_t> contentHash; // FNV-1a 64 of the bytes; empty when not asked for or unreadable
};

// How a source's bytes are hashed: from `basis` (each cache keeps the basis its stored files were keyed
// with), and only when the file is a regular file within `maxBytes`, its kind's bound, checked before
// the first byte is read.
struct SourceHashing {
    uint64_t basis = 0;
    std::uintmax_t maxBytes = 0;
};

// Reads the file's stamp; no byte of the file is read. File errors never throw.
AssetSourceIdentity readAssetSourceIdentity(const std::filesystem::path& file);
// As above, and hashes the file's bytes through the project's door: a file the project's rule refuses,
// one that is not a regular file or is larger than the bound, or one that fails while being read gets
// no hash. The stamp is read first: a file rewritten meanwhile shows a newer stamp on the next read,
// so a kept hash is never trusted for bytes it was not taken from.
AssetSourceIdentity readAssetSourceIdentity(const std::filesystem::path& file, const ProjectFolder& project,
                                            const SourceHashing& hashing);

// True when both name the same file and carry the same stamp, read both times: a hash kept with
// `kept` still holds for `current`.
bool sameSourceStamp(const AssetSourceIdentity& kept, const AssetSourceIdentity& current);

// "size:ticks", or "missing" without a stamp: the preview-mesh cache's key of a file mesh.
std::string sourceStampText(const AssetSourceIdentity& identity);
// "fnv1a64:" and the hash in 16 lowercase hex digits, or empty without a hash: the raster trace's
// source hash.
std::string sourceHashText(const AssetSourceIdentity& identity);

} // namespace kavro_engine
