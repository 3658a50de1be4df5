// Asset source identity: the stamp and the byte hash read once, and their key texts.

#include "assets/asset_source_identity.hpp"
#include "document/document_constants.hpp"
#include "document/project_file_read.hpp"

#include "assets/assets_constants.hpp"
#include "document/fnv1a.hpp"

#include <array>
#include <memory>
#include <cstdio>
#include <vector>

namespace kavro_engine {
namespace {

constexpr std::string_view kRasterSourceHashPrefix = "fnv1a64:";
constexpr std::size_t kRasterSourceHashChunkBytes = 65536;

std::optional<uint64_t> hashFileBytes(const std::filesystem::path& file, const ProjectFolder& project,
                                      const SourceHashing& hashing)
{
    // Hashed piece by piece; the door checks the kind and the bound before the first byte, so a FIFO,
    // a device or a file past its kind's bound is never read.
    std::unique_ptr<FileInputStream> opened;
    if (!openProjectFileStream(file, project, hashing.maxBytes, {}, opened).ok()) return std::nullopt;
    std::istream& in = *opened;
    uint64_t hash = hashing.basis;
    std::vector<char> chunk(kRasterSourceHashChunkBytes);
    while (in) {
        in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        hash = fnv1a64(std::string_view(chunk.data(), static_cast<std::size_t>(in.gcount())), hash);
    }
    // A read error (a folder, an I/O failure) would leave the hash of a prefix.
    if (in.bad()) return std::nullopt;
    return hash;
}

} // namespace

AssetSourceIdentity readAssetSourceIdentity(const std::filesystem::path& file)
{
    AssetSourceIdentity identity;
    identity.file = file;
    identity.stamp = readFileStamp(file);
    return identity;
}

AssetSourceIdentity readAssetSourceIdentity(const std::filesystem::path& file, const ProjectFolder& project,
                                            const SourceHashing& hashing)
{
    AssetSourceIdentity identity = readAssetSourceIdentity(file);
    try {
        identity.contentHash = hashFileBytes(file, project, hashing);
    } catch (const std::exception&) {
        // No memory for the read's buffer: no hash, as for a file that fails while being read.
    }
    return identity;
}

bool sameSourceStamp(const AssetSourceIdentity& kept, const AssetSourceIdentity& current)
{
    return kept.stamp && current.stamp && *kept.stamp == *current.stamp && kept.file == current.file;
}

std::string sourceStampText(const AssetSourceIdentity& identity)
{
    return fileStampText(identity.stamp, kPreviewStampSeparator, kMissingFileStamp);
}

std::string sourceHashText(const AssetSourceIdentity& identity)
{
    if (!identity.contentHash) return {};
    std::array<char, 17> digits{};
    std::snprintf(digits.data(), digits.size(), "%016llx", static_cast<unsigned long long>(*identity.contentHash));
    return std::string(kRasterSourceHashPrefix) + digits.data();
}

} // namespace kavro_engine
