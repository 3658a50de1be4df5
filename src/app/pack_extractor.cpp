// Pack extraction. Every entry is checked before it is written, and every size read from the pack
// is compared with what is left of the file before anything is allocated for it.

#include "app/pack_extractor.hpp"
#include "document/bounded_file_read.hpp"

#include "app/app_constants.hpp"
#include "app/temporary_directory.hpp"
#include "document/project_layout.hpp"

#include <snappy.h>

#include <fstream>
#include <limits>
#include <system_error>

namespace kavro_engine {

namespace {

// A snappy block cannot expand further: its longest copy element makes 64 bytes from 3. A declared
// size above this bound is refused before anything is allocated for it.
constexpr std::uint64_t kSnappyMaxExpansion = 32;
constexpr std::uint64_t kSnappyMaxExpansionSlack = 64;
// Extractor messages.
constexpr std::string_view kPackOpenError = "Cannot open package: ";
constexpr std::string_view kPackInvalidHeaderError = "Invalid KavroPack header: ";
constexpr std::string_view kPackUnsupportedVersionError = "Unsupported KavroPack version: ";
constexpr std::string_view kPackExtractionCreateError = "Cannot create KavroPack extraction directory: ";
constexpr std::string_view kPackInvalidEntryHeaderError = "Invalid KavroPack entry header";
constexpr std::string_view kPackInvalidEntryPathError = "Invalid KavroPack entry path: ";
constexpr std::string_view kPackDecompressError = "Cannot decompress KavroPack entry: ";
constexpr std::string_view kPackExtractedFolderError = "Cannot create package extraction directory: ";
constexpr std::string_view kPackExtractedCreateError = "Cannot create extracted file: ";
constexpr std::string_view kPackExtractedWriteError = "Cannot write extracted file: ";
constexpr std::string_view kPackLacksProjectFileError = "KavroPack does not contain project.kavro.json";

// Bytes of the pack not yet read; 0 once the stream has failed.
std::uint64_t bytesLeft(std::ifstream& in, std::uint64_t fileSize)
{
    const std::streamoff position = in.tellg();
    if (position < 0 || static_cast<std::uint64_t>(position) > fileSize) return 0;
    return fileSize - static_cast<std::uint64_t>(position);
}

// Creates the parents as needed, then the folder itself in one step that fails when anything of
// that name exists (create_directory reports an existing folder instead of reusing it silently).
bool createExtractionFolder(const std::filesystem::path& folder, PackBuildResult& result)
{
    std::error_code error;
    if (folder.has_parent_path()) std::filesystem::create_directories(folder.parent_path(), error);
    bool created = false;
    if (!error) created = std::filesystem::create_directory(folder, error);
    // Anything of that name, a file or a dangling link included, counts as existing.
    if ((!error && !created) || error == std::errc::file_exists) {
        result.error = std::string(kPackExtractionExistsError) + folder.string();
        return false;
    }
    if (error) {
        result.error = std::string(kPackExtractionCreateError) + error.message();
        return false;
    }
    return true;
}

struct EntryHeader {
    std::uint32_t pathLength = 0;
    std::uint64_t uncompressedSize = 0;
    std::uint64_t compressedSize = 0;
};

// Reads the path and the data of one entry; false with the entry-path error when the pack ends
// inside either (nothing larger than the rest of the file is allocated).
bool readEntryBody(std::ifstream& in, std::uint64_t fileSize, const EntryHeader& header, std::string& pathText,
                   std::string& compressed)
{
    const std::uint64_t pathBytes = std::min<std::uint64_t>(header.pathLength, bytesLeft(in, fileSize));
    pathText.resize(static_cast<std::size_t>(pathBytes));
    in.read(pathText.data(), static_cast<std::streamsize>(pathBytes));
    pathText.resize(static_cast<std::size_t>(in.gcount()));
    if (pathText.size() < header.pathLength) return false;
    if (header.compressedSize > bytesLeft(in, fileSize)) return false;
    compressed.resize(static_cast<std::size_t>(header.compressedSize));
    in.read(compressed.data(), static_cast<std::streamsize>(header.compressedSize));
    return in.good();
}

bool decompressEntry(const std::string& compressed, std::uint64_t uncompressedSize, std::string& bytes)
{
    // A declared size no snappy block of this length can reach is corrupt; refuse it before
    // snappy allocates the size that the block's own header claims.
    if (uncompressedSize > compressed.size() * kSnappyMaxExpansion + kSnappyMaxExpansionSlack) return false;
    std::size_t blockLength = 0;
    if (!snappy::GetUncompressedLength(compressed.data(), compressed.size(), &blockLength)) return false;
    if (blockLength != uncompressedSize) return false;
    return snappy::Uncompress(compressed.data(), compressed.size(), &bytes) && bytes.size() == uncompressedSize;
}

} // namespace

bool writeExtractedFile(const std::filesystem::path& target, const std::string& content, std::string& error)
{
    std::error_code folderError;
    std::filesystem::create_directories(target.parent_path(), folderError);
    if (folderError) {
        error = std::string(kPackExtractedFolderError) + folderError.message();
        return false;
    }
    std::ofstream out(target, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = std::string(kPackExtractedCreateError) + target.string();
        return false;
    }
    if (!content.empty()) out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out.good()) {
        error = std::string(kPackExtractedWriteError) + target.string();
        return false;
    }
    return true;
}

PackBuildResult extractPack(const std::filesystem::path& packFile, const std::filesystem::path& extractionFolder,
                            std::filesystem::path& projectFile, TemporaryDirectory* owner)
{
    PackBuildResult result;
    // Read piece by piece, but only from a regular file: a FIFO or device would block or never end.
    std::string refusal;
    if (!isBoundedRegularFile(packFile, std::numeric_limits<std::uintmax_t>::max(), &refusal) && !refusal.empty()) {
        result.error = std::string(kPackOpenError) + refusal;
        return result;
    }
    std::ifstream in(packFile, std::ios::binary | std::ios::ate);
    if (!in) {
        result.error = std::string(kPackOpenError) + packFile.string();
        return result;
    }
    const std::streamoff endPosition = in.tellg();
    const std::uint64_t fileSize = endPosition < 0 ? 0 : static_cast<std::uint64_t>(endPosition);
    in.seekg(0);

    char magic[sizeof(kPackMagic)] = {};
    in.read(magic, sizeof(magic));
    const bool magicRead = in.good() && std::equal(std::begin(magic), std::end(magic), std::begin(kPackMagic));
    std::uint32_t version = 0;
    std::uint32_t entryCount = 0;
    if (!magicRead || !readU32(in, version) || !readU32(in, entryCount)) {
        result.error = std::string(kPackInvalidHeaderError) + packFile.string();
        return result;
    }
    if (version != kPackVersion) {
        result.error = std::string(kPackUnsupportedVersionError) + std::to_string(version);
        return result;
    }
    if (!createExtractionFolder(extractionFolder, result)) return result;
    if (owner != nullptr) owner->adopt(extractionFolder);

    std::string pathText;
    std::string compressed;
    std::string bytes;
    for (std::uint32_t index = 0; index < entryCount; ++index) {
        EntryHeader header;
        if (!readU32(in, header.pathLength) || !readU64(in, header.uncompressedSize) ||
            !readU64(in, header.compressedSize) || header.pathLength == 0 || header.pathLength > kPackMaxPathLength) {
            result.error = std::string(kPackInvalidEntryHeaderError);
            return result;
        }
        const bool bodyRead = readEntryBody(in, fileSize, header, pathText, compressed);
        const std::filesystem::path entryPath = std::filesystem::path(pathText).lexically_normal();
        if (!bodyRead || !isSafeRelativePath(entryPath)) {
            result.error = std::string(kPackInvalidEntryPathError) + pathText;
            return result;
        }
        if (!decompressEntry(compressed, header.uncompressedSize, bytes)) {
            result.error = std::string(kPackDecompressError) + pathText;
            return result;
        }
        if (!writeExtractedFile(extractionFolder / entryPath, bytes, result.error)) return result;
        result.uncompressedBytes += bytes.size();
        result.packedBytes += header.compressedSize;
        ++result.fileCount;
        if (entryPath == kProjectFileName) projectFile = extractionFolder / entryPath;
    }
    if (projectFile.empty()) {
        result.error = std::string(kPackLacksProjectFileError);
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace kavro_engine
