// Decoding pictures to RGBA8: PNG with libpng and JPEG with libjpeg-turbo, the two libraries that are
// fuzzed continuously upstream. The header is read and checked before the pixels are allocated, and
// every error the libraries report ends the decode with its message instead of a crash.
//
// What the libraries themselves allocate is bounded too: libpng allocates through the load budget and
// drops the text, profiles and other chunks the program never uses, and libjpeg's buffers of the whole
// picture's coefficients (files of several scans) are charged to the budget before they are made.
//
// Both libraries report fatal errors by longjmp. The decode functions below therefore hold no C++
// object with a destructor between the setjmp and the last library call: the state they must
// release after a jump lives in plain records that the caller cleans up.

#include "assets/image_decode.hpp"
#include "document/bounded_file_read.hpp"
#include "document/document_constants.hpp"
#include "document/project_file_read.hpp"
#include "document/load_budget.hpp"
#include "mesh/mesh_constants.hpp"

#include "assets/assets_constants.hpp"

#include <png.h>

#include <algorithm>
#include <array>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace kavro_engine {
namespace {

// Picture decoding: only pictures whose header fits these limits are decoded.
constexpr uint64_t kImageMaxPixels = uint64_t{16384} * 16384;
// Most pixels one byte of file can describe: deflate expands at most about 1032 times and a row of
// 1-bit pixels packs eight to a byte; a JPEG block of 64 pixels takes at least one bit per component.
constexpr uint64_t kPngPixelsPerFileByteBound = 1032 * 8;
constexpr uint64_t kJpegPixelsPerFileByteBound = 512;
constexpr uint64_t kImageHeaderSlackBytes = 1024;

constexpr int kRgbaChannels = 4;
constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
constexpr std::array<uint8_t, 2> kJpegStart = {0xFF, 0xD8};
// A progressive JPEG may hold any number of scans, each a pass over the whole picture; real files
// hold about ten. Beyond this count the file is refused rather than decoded for minutes.
constexpr int kJpegMaxScans = 256;
constexpr JDIMENSION kJpegRowsPerRead = 16;
// Largest single ancillary PNG chunk the reader keeps in memory, and how many it keeps: every ancillary
// chunk but tRNS is skipped unread, so these only bound what a future change would keep.
constexpr png_alloc_size_t kPngMaxChunkBytes = 1u << 20;
constexpr png_uint_32 kPngMaxCachedChunks = 32;
// Memory libjpeg may take for its own buffers where no load budget is open.
constexpr uint64_t kJpegMaxLibraryBytes = kLoadMemoryBudget;
constexpr std::size_t kFailureMessageBytes = 200;

template <std::size_t N>
bool startsWith(const uint8_t* bytes, std::size_t byteCount, const std::array<uint8_t, N>& prefix)
{
    return byteCount >= N && std::memcmp(bytes, prefix.data(), N) == 0;
}

DecodedImage refused(std::string_view reason)
{
    DecodedImage image;
    image.failure = std::string(reason);
    return image;
}

// Why the header alone rules the picture out, or empty when it may be decoded.
std::string_view headerRefusal(std::size_t byteCount, uint64_t width, uint64_t height, uint64_t pixelsPerFileByte)
{
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return kImageNotDecodable;
    const uint64_t pixels = width * height;
    if (pixels > kImageMaxPixels) return kImageTooLarge;
    if (pixels > (static_cast<uint64_t>(byteCount) + kImageHeaderSlackBytes) * pixelsPerFileByte)
        return kImageTruncated;
    return {};
}

uint32_t bigEndian(const uint8_t* bytes, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// The size a PNG's first chunk (IHDR) announces; false when the file does not start with one.
bool pngHeaderSize(const uint8_t* bytes, std::size_t byteCount, uint64_t& width, uint64_t& height)
{
    if (byteCount < 24 || std::memcmp(bytes + 12, "IHDR", 4) != 0) return false;
    width = bigEndian(bytes + 16, 4);
    height = bigEndian(bytes + 20, 4);
    return true;
}

// Whether every chunk's length fits in the bytes that follow its header, up to IEND: libpng would
// otherwise reserve or skip a length the file cannot back.
bool pngChunksFitFile(const uint8_t* bytes, std::size_t byteCount)
{
    constexpr std::size_t kChunkFrameBytes = 12; // length, type, checksum
    std::size_t at = kPngSignature.size();
    while (byteCount - at >= 8) {
        const uint32_t length = bigEndian(bytes + at, 4);
        if (length > byteCount - at - kChunkFrameBytes || byteCount - at < kChunkFrameBytes) return false;
        if (std::memcmp(bytes + at + 4, "IEND", 4) == 0) return true;
        at += kChunkFrameBytes + length;
    }
    return true;
}

// The size the JPEG's frame header announces, found by walking the marker segments before the first
// scan; false when there is none there. The decoder itself rereads the header and checks it again.
bool jpegHeaderSize(const uint8_t* bytes, std::size_t byteCount, uint64_t& width, uint64_t& height)
{
    std::size_t at = 2;
    while (at < byteCount) {
        if (bytes[at] != 0xFF) return false;
        while (at < byteCount && bytes[at] == 0xFF)
            ++at;
        if (at >= byteCount) return false;
        const uint8_t marker = bytes[at++];
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;
        if (marker == 0xD9 || marker == 0xDA || at + 2 > byteCount) return false;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (at + 7 > byteCount) return false;
            height = bigEndian(bytes + at + 3, 2);
            width = bigEndian(bytes + at + 5, 2);
            return true;
        }
        at += bigEndian(bytes + at, 2);
    }
    return false;
}

// What a decode leaves behind: the pixel block (malloc'ed, owned by the caller until handed to the
// record) and, on failure, the library's message or one of ours.
struct DecodeState {
    const uint8_t* bytes = nullptr;
    std::size_t byteCount = 0;
    std::size_t readOffset = 0;
    uint8_t* pixels = nullptr;
    uint32_t width = 0;
    uint32_t height = 0;
    uint64_t chargedBytes = 0;     // the decoder's own buffers, charged to the load budget until it is done
    const char* refusal = nullptr; // one of the fixed reasons, when the header rules the picture out
    std::size_t refusalLength = 0;
    char message[kFailureMessageBytes] = {};
};

void setMessage(DecodeState& state, const char* text)
{
    std::snprintf(state.message, sizeof(state.message), "%s", text ? text : "");
}

void setRefusal(DecodeState& state, std::string_view refusal)
{
    state.refusal = refusal.data();
    state.refusalLength = refusal.size();
}

// Checks the header, charges the decoder's own buffers (`decoderBytes`, allocated by the library
// outside the count) and allocates the pixel block; false (with the reason set) when refused.
bool acceptHeader(DecodeState& state, uint64_t width, uint64_t height, uint64_t pixelsPerFileByte,
                  uint64_t decoderBytes = 0)
{
    const std::string_view refusal = headerRefusal(state.byteCount, width, height, pixelsPerFileByte);
    if (!refusal.empty()) {
        setRefusal(state, refusal);
        return false;
    }
    state.width = static_cast<uint32_t>(width);
    state.height = static_cast<uint32_t>(height);
    // Counted against the load budget of a load under way: past it the picture is refused here, before
    // the decoder's buffers or the pixels take any memory.
    if (decoderBytes != 0) {
        if (!loadBudgetAdmits(static_cast<std::size_t>(decoderBytes))) {
            setRefusal(state, kImageTooLarge);
            return false;
        }
        loadBudgetTook(static_cast<std::size_t>(decoderBytes));
        state.chargedBytes = decoderBytes;
    }
    state.pixels =
        static_cast<uint8_t*>(countedBoundedMalloc(static_cast<std::size_t>(width * height) * kRgbaChannels));
    if (!state.pixels) {
        setRefusal(state, kImageTooLarge);
        return false;
    }
    return true;
}

// --- PNG ---

void pngError(png_structp png, png_const_charp message)
{
    setMessage(*static_cast<DecodeState*>(png_get_error_ptr(png)), message);
    png_longjmp(png, 1);
}

void pngWarning(png_structp, png_const_charp) {}

void pngRead(png_structp png, png_bytep out, png_size_t count)
{
    DecodeState& state = *static_cast<DecodeState*>(png_get_io_ptr(png));
    if (count > state.byteCount - state.readOffset) png_error(png, "file ends inside the picture");
    std::memcpy(out, state.bytes + state.readOffset, count);
    state.readOffset += count;
}

// libpng's own blocks (its state, zlib's window, row buffers) are counted like the pixels: an
// allocation past the budget fails, and libpng ends the decode with its error.
png_voidp pngAllocate(png_structp, png_alloc_size_t size)
{
    return countedBoundedMalloc(size);
}

void pngRelease(png_structp, png_voidp block)
{
    countedLibraryFree(block);
}

// Rows of the picture; set up once the header is accepted and freed by the caller after a jump.
struct PngRows {
    png_bytep* rows = nullptr;
};

// True when decoded; otherwise `state` says why. Every picture arrives as 8-bit RGBA: palettes and
// low bit depths are expanded, a tRNS colour becomes alpha, 16-bit samples keep their high byte and
// grey is copied to red, green and blue. Gamma and colour profiles are not applied.
bool decodePng(DecodeState& state, PngRows& rows)
{
    png_structp png =
        png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &state, pngError, pngWarning, nullptr, pngAllocate, pngRelease);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &state, pngRead);
    png_set_user_limits(png, PNG_USER_WIDTH_MAX, PNG_USER_HEIGHT_MAX);
    png_set_chunk_malloc_max(png, kPngMaxChunkBytes);
    png_set_chunk_cache_max(png, kPngMaxCachedChunks);
    // Text, colour profiles, palettes of suggestions, unknown chunks and every other ancillary chunk
    // but the transparency (tRNS) are skipped as they are read: nothing of them is kept.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_read_info(png, info);

    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colorType = 0;
    int interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    if (!acceptHeader(state, width, height, kPngPixelsPerFileByteBound)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }

    png_set_expand(png);
    png_set_strip_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * kRgbaChannels)
        png_error(png, "unexpected row layout");

    rows.rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
    if (!rows.rows) png_error(png, "out of memory");
    for (png_uint_32 y = 0; y < height; ++y)
        rows.rows[y] = state.pixels + static_cast<std::size_t>(y) * width * kRgbaChannels;
    png_read_image(png, rows.rows);
    // The chunks after the picture data are not needed: a file cut short after its last row still
    // decodes.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// --- JPEG ---

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    DecodeState* state;
};

void jpegError(j_common_ptr info)
{
    JpegErrors& errors = *reinterpret_cast<JpegErrors*>(info->err);
    char text[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, text);
    setMessage(*errors.state, text);
    std::longjmp(errors.jump, 1);
}

// Warnings (damaged entropy data, which the decoder fills in) do not stop the decode.
void jpegMessage(j_common_ptr, int) {}

void jpegProgress(j_common_ptr info)
{
    const auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kJpegMaxScans) {
        JpegErrors& errors = *reinterpret_cast<JpegErrors*>(info->err);
        setMessage(*errors.state, "too many progressive scans");
        std::longjmp(errors.jump, 1);
    }
}

// Adobe CMYK (stored inverted): each colour channel is scaled by the black channel.
void cmykRowToRgba(const uint8_t* cmyk, uint8_t* rgba, uint32_t width)
{
    for (uint32_t x = 0; x < width; ++x) {
        const unsigned k = cmyk[3];
        for (int c = 0; c < 3; ++c) {
            const unsigned product = cmyk[c] * k + 128;
            rgba[c] = static_cast<uint8_t>((product + (product >> 8)) >> 8);
        }
        rgba[3] = 0xFF;
        cmyk += 4;
        rgba += 4;
    }
}

struct JpegScratch {
    uint8_t* cmykRow = nullptr;
};

uint64_t roundedUp(uint64_t value, uint64_t multiple)
{
    return (value + multiple - 1) / multiple * multiple;
}

// The bytes of the coefficient buffers libjpeg keeps for the whole picture when the file holds more
// than one scan (progressive, or components in separate scans), as it sizes them; 0 for one
// interleaved scan, which is decoded a row of blocks at a time. Known once the first scan's header
// is read.
uint64_t jpegCoefficientBytes(const jpeg_decompress_struct& info)
{
    if (!info.progressive_mode && info.comps_in_scan >= info.num_components) return 0;
    uint64_t bytes = 0;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info& component = info.comp_info[c];
        const uint64_t columns = roundedUp(component.width_in_blocks, static_cast<uint64_t>(component.h_samp_factor));
        const uint64_t rows = roundedUp(component.height_in_blocks, static_cast<uint64_t>(component.v_samp_factor));
        bytes += columns * rows * sizeof(JBLOCK);
    }
    return bytes;
}

bool decodeJpeg(DecodeState& state, JpegScratch& scratch)
{
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegError;
    errors.manager.emit_message = jpegMessage;
    errors.state = &state;
    jpeg_progress_mgr progress;
    progress.progress_monitor = jpegProgress;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // Buffers past this would need a backing store, which this build of libjpeg refuses with an error.
    info.mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(kJpegMaxLibraryBytes, LONG_MAX));
    info.progress = &progress;
    jpeg_mem_src(&info, state.bytes, static_cast<unsigned long>(state.byteCount));
    jpeg_read_header(&info, TRUE);
    if (!acceptHeader(state, info.image_width, info.image_height, kJpegPixelsPerFileByteBound,
                      jpegCoefficientBytes(info))) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    info.dct_method = JDCT_ISLOW;
    jpeg_start_decompress(&info);
    if (info.output_width != state.width || info.output_height != state.height) ERREXIT(&info, JERR_IMAGE_TOO_BIG);
    if (cmyk) {
        scratch.cmykRow = static_cast<uint8_t*>(std::malloc(static_cast<std::size_t>(state.width) * 4));
        if (!scratch.cmykRow) ERREXIT(&info, JERR_OUT_OF_MEMORY);
    }
    const std::size_t stride = static_cast<std::size_t>(state.width) * kRgbaChannels;
    while (info.output_scanline < info.output_height) {
        const JDIMENSION first = info.output_scanline;
        uint8_t* target = state.pixels + static_cast<std::size_t>(first) * stride;
        if (cmyk) {
            JSAMPROW row = scratch.cmykRow;
            if (jpeg_read_scanlines(&info, &row, 1) != 1) ERREXIT(&info, JERR_INPUT_EOF);
            cmykRowToRgba(scratch.cmykRow, target, state.width);
            continue;
        }
        // Several rows per call: the decoder then upsamples and converts a whole row group at once.
        JSAMPROW rows[kJpegRowsPerRead];
        const JDIMENSION count = std::min<JDIMENSION>(kJpegRowsPerRead, info.output_height - first);
        for (JDIMENSION r = 0; r < count; ++r)
            rows[r] = target + static_cast<std::size_t>(r) * stride;
        if (jpeg_read_scanlines(&info, rows, count) == 0) ERREXIT(&info, JERR_INPUT_EOF);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

DecodedImage finish(DecodeState& state, bool decoded, std::string_view failurePrefix)
{
    DecodedImage image;
    if (decoded) {
        image.width = static_cast<int32_t>(state.width);
        image.height = static_cast<int32_t>(state.height);
        image.pixels.reset(state.pixels);
        return image;
    }
    countedLibraryFree(state.pixels);
    if (state.refusal) {
        image.failure.assign(state.refusal, state.refusalLength);
    } else {
        image.failure = std::string(failurePrefix) + state.message;
    }
    return image;
}

} // namespace

namespace {

DecodedImage decodeReadPicture(const ProjectFileRead& read, const std::string& bytes)
{
    if (read.status == ProjectFileReadStatus::Missing || read.status == ProjectFileReadStatus::Unreadable)
        return refused(kImageUnreadable);
    if (!read.ok()) return refused(read.error);
    return decodeImageMemory(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

} // namespace

void DecodedPixelsFree::operator()(uint8_t* pixels) const
{
    countedLibraryFree(pixels);
}

std::size_t DecodedImage::byteCount() const
{
    if (!pixels) return 0;
    return static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * kRgbaChannels;
}

DecodedImage decodeImageFile(const std::filesystem::path& path, const ProjectFolder& project)
{
    static_assert(kPictureFileMaxBytes <= static_cast<uintmax_t>(INT_MAX));
    // The caller holds the load budget the decode runs under.
    std::string bytes;
    const ProjectFileRead read = readProjectFile(path, project, {kPictureFileMaxBytes}, {},
                                                 [&bytes](std::string&& file) { bytes = std::move(file); });
    return decodeReadPicture(read, bytes);
}

DecodedImage decodePresetLibraryPicture(const std::filesystem::path& path)
{
    std::string bytes;
    const ProjectFileRead read = readPresetLibraryFile(path, {kPictureFileMaxBytes}, {},
                                                       [&bytes](std::string&& file) { bytes = std::move(file); });
    return decodeReadPicture(read, bytes);
}

const DecodedImage& SharedPictureDecode::image()
{
    if (image_.empty()) image_ = decodeImageFile(file_, project_);
    return image_;
}

DecodedImage decodeImageMemory(const uint8_t* bytes, std::size_t byteCount)
{
    if (!bytes || byteCount == 0 || byteCount > static_cast<std::size_t>(INT_MAX)) return refused(kImageNotDecodable);
    DecodeState state;
    state.bytes = bytes;
    state.byteCount = byteCount;
    uint64_t width = 0;
    uint64_t height = 0;
    if (startsWith(bytes, byteCount, kPngSignature)) {
        if (pngHeaderSize(bytes, byteCount, width, height)) {
            const std::string_view refusal = headerRefusal(byteCount, width, height, kPngPixelsPerFileByteBound);
            if (!refusal.empty()) return refused(refusal);
        }
        if (!pngChunksFitFile(bytes, byteCount)) return refused(kImageTruncated);
        PngRows rows;
        const bool decoded = decodePng(state, rows);
        std::free(rows.rows);
        return finish(state, decoded, kImagePngFailedPrefix);
    }
    if (startsWith(bytes, byteCount, kJpegStart)) {
        if (jpegHeaderSize(bytes, byteCount, width, height)) {
            const std::string_view refusal = headerRefusal(byteCount, width, height, kJpegPixelsPerFileByteBound);
            if (!refusal.empty()) return refused(refusal);
        }
        JpegScratch scratch;
        const bool decoded = decodeJpeg(state, scratch);
        std::free(scratch.cmykRow);
        // The library's buffers are released by now, on every path.
        loadBudgetGivesBack(static_cast<std::size_t>(state.chargedBytes));
        return finish(state, decoded, kImageJpegFailedPrefix);
    }
    return refused(kImageNotDecodable);
}

} // namespace kavro_engine
