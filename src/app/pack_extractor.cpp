// Pack extraction. Every entry's header and path are checked before anything of it is written, and
// every size read from the pack is compared with what is left of the file. Each entry then streams
// from the pack through the snappy decoder into a new file, so memory stays the same whatever the
// size of an entry.

#include "app/pack_extractor.hpp"

#include "app/app_constants.hpp"
#include "app/pack_input_source.hpp"
#include "app/temporary_directory.hpp"
#include "document/atomic_file.hpp"
#include "document/bounded_file_read.hpp"
#include "document/file_input_stream.hpp"
#include "document/project_layout.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <system_error>

namespace kavro_engine {

namespace {

// A snappy block cannot expand further: its longest copy element makes 64 bytes from 3. A declared
// size above this bound is refused before anything is created for it.
constexpr std::uint64_t kSnappyMaxExpansion = 32;
constexpr std::uint64_t kSnappyMaxExpansionSlack = 64;
// The uncompressed length at the head of a snappy block is a varint of at most 32 bits.
constexpr std::uint64_t kSnappyMaxLength = std::numeric_limits<std::uint32_t>::max();
constexpr int kSnappyLengthMaxShift = 28;
// How far back a copy may reach: snappy's compressor works in fragments of this size.
constexpr std::size_t kSnappyWindowBytes = std::size_t{1} << 16;
// Output gathered beyond the window before it is handed to the file.
constexpr std::size_t kDecodeChunkBytes = std::size_t{1} << 20;
// Snappy element tags: the low two bits give the kind; a literal's length field of 60 to 63 says
// that 1 to 4 bytes of length follow.
constexpr std::uint8_t kTagLiteral = 0;
constexpr std::uint8_t kTagCopyOneByteOffset = 1;
constexpr std::uint8_t kTagCopyTwoByteOffset = 2;
constexpr std::uint32_t kLiteralLengthInTag = 60;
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

// --- Streaming through snappy's source and sink ---

// Writes what snappy hands it to the extracted file's stream; the stream's state tells whether it
// arrived.
class ExtractedFileSink final : public snappy::Sink {
public:
    explicit ExtractedFileSink(std::ostream& out) : out_(out) {}

    void Append(const char* bytes, size_t count) override
    {
        if (out_) out_.write(bytes, static_cast<std::streamsize>(count));
    }

private:
    std::ostream& out_;
};

// The decoder's state: the source's current chunk, and the output not yet handed to the sink
// together with the window of earlier output that copies read from.
class SnappyStreamDecoder {
public:
    SnappyStreamDecoder(snappy::Source& in, snappy::Sink& out, std::uint64_t expectedSize)
        : in_(in), out_(out), expected_(expectedSize),
          capacity_(static_cast<std::size_t>(std::max<std::uint64_t>(
              1, std::min<std::uint64_t>(expectedSize, kSnappyWindowBytes + kDecodeChunkBytes)))),
          buffer_(std::make_unique_for_overwrite<char[]>(capacity_))
    {
    }

    bool decode()
    {
        std::uint64_t length = 0;
        if (!readLength(length) || length != expected_) return false;
        while (fetch()) {
            std::uint8_t tag = 0;
            readByte(tag);
            if (!element(tag)) return false;
        }
        handOver();
        return produced_ == expected_;
    }

private:
    // Makes the current chunk non-empty; false at the end of the source.
    bool fetch()
    {
        if (chunkLeft_ > 0) return true;
        in_.Skip(chunkUsed_);
        chunkUsed_ = 0;
        if (in_.Available() == 0) return false;
        std::size_t length = 0;
        chunk_ = in_.Peek(&length);
        chunkLeft_ = std::min(length, in_.Available());
        return chunkLeft_ > 0;
    }

    void take(std::size_t count)
    {
        chunk_ += count;
        chunkLeft_ -= count;
        chunkUsed_ += count;
    }

    bool readByte(std::uint8_t& value)
    {
        if (!fetch()) return false;
        value = static_cast<std::uint8_t>(*chunk_);
        take(1);
        return true;
    }

    bool readLittleEndian(std::size_t bytes, std::uint32_t& value)
    {
        value = 0;
        for (std::size_t index = 0; index < bytes; ++index) {
            std::uint8_t byte = 0;
            if (!readByte(byte)) return false;
            value |= static_cast<std::uint32_t>(byte) << (8 * index);
        }
        return true;
    }

    bool readLength(std::uint64_t& length)
    {
        for (int shift = 0; shift <= kSnappyLengthMaxShift; shift += 7) {
            std::uint8_t byte = 0;
            if (!readByte(byte)) return false;
            length |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) return length <= kSnappyMaxLength;
        }
        return false;
    }

    bool element(std::uint8_t tag)
    {
        const auto kind = static_cast<std::uint8_t>(tag & 0x03);
        const auto field = static_cast<std::uint32_t>(tag >> 2);
        if (kind == kTagLiteral) {
            std::uint32_t length = field;
            if (field >= kLiteralLengthInTag && !readLittleEndian(field - kLiteralLengthInTag + 1, length))
                return false;
            return literal(std::uint64_t{length} + 1);
        }
        std::uint32_t offset = 0;
        if (kind == kTagCopyOneByteOffset) {
            std::uint8_t low = 0;
            if (!readByte(low)) return false;
            return copy(((field >> 3) << 8) | low, 4 + (field & 0x07));
        }
        if (!readLittleEndian(kind == kTagCopyTwoByteOffset ? 2 : 4, offset)) return false;
        return copy(offset, field + 1);
    }

    bool literal(std::uint64_t length)
    {
        if (length > expected_ - produced_) return false;
        while (length > 0) {
            if (filled_ == capacity_) makeRoom();
            if (!fetch()) return false;
            const auto count = static_cast<std::size_t>(
                std::min<std::uint64_t>({length, chunkLeft_, static_cast<std::uint64_t>(capacity_ - filled_)}));
            std::memcpy(buffer_.get() + filled_, chunk_, count);
            take(count);
            filled_ += count;
            produced_ += count;
            length -= count;
        }
        return true;
    }

    bool copy(std::uint32_t offset, std::uint32_t length)
    {
        if (offset == 0 || offset > produced_ || offset > kSnappyWindowBytes || length > expected_ - produced_)
            return false;
        if (capacity_ - filled_ < length) makeRoom();
        char* to = buffer_.get() + filled_;
        const char* from = to - offset;
        // An offset shorter than the length repeats the last `offset` bytes, so the bytes go one by one.
        if (offset >= length) {
            std::memcpy(to, from, length);
        } else {
            for (std::uint32_t index = 0; index < length; ++index)
                to[index] = from[index];
        }
        filled_ += length;
        produced_ += length;
        return true;
    }

    void handOver()
    {
        if (filled_ > handedOver_) out_.Append(buffer_.get() + handedOver_, filled_ - handedOver_);
        handedOver_ = filled_;
    }

    // Hands the output over and keeps only the window at the front of the buffer.
    void makeRoom()
    {
        handOver();
        const std::size_t keep = std::min(filled_, kSnappyWindowBytes);
        std::memmove(buffer_.get(), buffer_.get() + filled_ - keep, keep);
        filled_ = keep;
        handedOver_ = keep;
    }

    snappy::Source& in_;
    snappy::Sink& out_;
    std::uint64_t expected_;
    std::uint64_t produced_ = 0;
    const char* chunk_ = nullptr;
    std::size_t chunkLeft_ = 0;
    std::size_t chunkUsed_ = 0; // of the current chunk, not yet skipped in the source
    std::size_t capacity_;
    std::unique_ptr<char[]> buffer_;
    std::size_t filled_ = 0;
    std::size_t handedOver_ = 0;
};

// --- The pack ---

// Bytes of the pack not yet read; 0 once the stream has failed.
std::uint64_t bytesLeft(std::istream& in, std::uint64_t fileSize)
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

// Reads the path of one entry and checks that its data lies within the file; false with the
// entry-path error when the pack ends inside either.
bool readEntryPath(std::istream& in, std::uint64_t fileSize, const EntryHeader& header, std::string& pathText)
{
    const std::uint64_t pathBytes = std::min<std::uint64_t>(header.pathLength, bytesLeft(in, fileSize));
    pathText.resize(static_cast<std::size_t>(pathBytes));
    in.read(pathText.data(), static_cast<std::streamsize>(pathBytes));
    pathText.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    if (pathText.size() < header.pathLength) return false;
    return header.compressedSize <= bytesLeft(in, fileSize);
}

// A declared size that no snappy block of the declared length can reach is corrupt.
bool sizesCanMatch(const EntryHeader& header)
{
    if (header.uncompressedSize > kSnappyMaxLength) return false;
    // compressedSize is at most the file's size here, so the product cannot overflow.
    return header.uncompressedSize <= header.compressedSize * kSnappyMaxExpansion + kSnappyMaxExpansionSlack;
}

// Refuses a pack that is not a regular file (a FIFO or device would block or never end) or cannot be
// opened.
bool packOpened(const FileInputStream& in, const std::filesystem::path& packFile, PackBuildResult& result)
{
    if (in.status() == ExistingFileStatus::Ok && in) return true;
    if (in.status() == ExistingFileStatus::NotRegular) {
        result.error = std::string(kPackOpenError) + boundedFileRefusal(packFile, FileReadStatus::NotRegular,
                                                                        std::numeric_limits<std::uintmax_t>::max());
        return false;
    }
    result.error = std::string(kPackOpenError) + packFile.string();
    return false;
}

} // namespace

bool decodeSnappyStream(snappy::Source& compressed, snappy::Sink& uncompressed, std::uint64_t expectedSize)
{
    return SnappyStreamDecoder(compressed, uncompressed, expectedSize).decode();
}

bool writeExtractedFile(const std::filesystem::path& target, const std::function<bool(std::ostream&)>& produce,
                        std::string& error)
{
    std::error_code folderError;
    std::filesystem::create_directories(target.parent_path(), folderError);
    if (folderError) {
        error = std::string(kPackExtractedFolderError) + folderError.message();
        return false;
    }
    // Thrown out of the writer when the bytes are not whole, which removes its file.
    struct IncompleteContent {};
    AtomicWriteMessages messages;
    messages.openError = kPackExtractedCreateError;
    messages.writeError = kPackExtractedWriteError;
    messages.replaceError = kPackExtractedCreateError;
    messages.nameTarget = true;
    // The extraction folder is the extractor's own, created new: no killed writer left anything there.
    messages.tidyLeftovers = false;
    try {
        writeStreamAtomically(
            target,
            [&produce](std::ostream& out) {
                if (!produce(out)) throw IncompleteContent{};
            },
            messages);
    } catch (const IncompleteContent&) {
        return false;
    } catch (const std::exception& failure) {
        error = failure.what();
        return false;
    }
    return true;
}

PackBuildResult extractPack(const std::filesystem::path& packFile, const std::filesystem::path& extractionFolder,
                            std::filesystem::path& projectFile, TemporaryDirectory* owner)
{
    PackBuildResult result;
    FileInputStream in(packFile);
    if (!packOpened(in, packFile, result)) return result;
    const std::uint64_t fileSize = in.size();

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
    std::string readBuffer; // the pack's bytes on their way to the decoder, reused by every entry
    for (std::uint32_t index = 0; index < entryCount; ++index) {
        EntryHeader header;
        if (!readU32(in, header.pathLength) || !readU64(in, header.uncompressedSize) ||
            !readU64(in, header.compressedSize) || header.pathLength == 0 || header.pathLength > kPackMaxPathLength) {
            result.error = std::string(kPackInvalidEntryHeaderError);
            return result;
        }
        const bool pathRead = readEntryPath(in, fileSize, header, pathText);
        const std::filesystem::path entryPath = std::filesystem::path(pathText).lexically_normal();
        if (!pathRead || !isSafeRelativePath(entryPath)) {
            result.error = std::string(kPackInvalidEntryPathError) + pathText;
            return result;
        }
        if (!sizesCanMatch(header)) {
            result.error = std::string(kPackDecompressError) + pathText;
            return result;
        }
        PackInputSource source(in, header.compressedSize, readBuffer);
        const auto decodeInto = [&source, &header](std::ostream& out) {
            ExtractedFileSink sink(out);
            return decodeSnappyStream(source, sink, header.uncompressedSize) && !source.failed();
        };
        if (!writeExtractedFile(extractionFolder / entryPath, decodeInto, result.error)) {
            // An empty error: the entry's data did not decode; the pack ended inside it, or it is corrupt.
            if (result.error.empty())
                result.error =
                    std::string(source.failed() ? kPackInvalidEntryPathError : kPackDecompressError) + pathText;
            return result;
        }
        result.uncompressedBytes += header.uncompressedSize;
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
