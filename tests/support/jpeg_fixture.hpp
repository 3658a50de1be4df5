#pragma once

// JPEG files made in tests and benchmarks with libjpeg-turbo's encoder: colour with a chosen chroma
// subsampling, greyscale, baseline or progressive.

#include <jpeglib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace kavro_engine::test {

struct JpegOptions {
    int quality = 90;
    int lumaHorizontal = 2; // sampling factors of the first component: 1x1 = 4:4:4, 2x1 = 4:2:2, 2x2 = 4:2:0
    int lumaVertical = 2;
    bool progressive = false;
    bool grey = false;
};

// Encodes width * height RGBA pixels (alpha is dropped; grey takes the red channel).
inline std::vector<uint8_t> encodeJpeg(const uint8_t* rgba, int width, int height, const JpegOptions& options = {})
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = options.grey ? 1 : 4;
    info.in_color_space = options.grey ? JCS_GRAYSCALE : JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, options.quality, TRUE);
    if (!options.grey) {
        info.comp_info[0].h_samp_factor = options.lumaHorizontal;
        info.comp_info[0].v_samp_factor = options.lumaVertical;
    }
    if (options.progressive) jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> greyRow(options.grey ? static_cast<std::size_t>(width) : 0);
    while (info.next_scanline < info.image_height) {
        const uint8_t* source =
            rgba + static_cast<std::size_t>(info.next_scanline) * static_cast<std::size_t>(width) * 4;
        if (options.grey) {
            for (int x = 0; x < width; ++x)
                greyRow[static_cast<std::size_t>(x)] = source[static_cast<std::size_t>(x) * 4];
            source = greyRow.data();
        }
        JSAMPROW row = const_cast<JSAMPROW>(source);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

// A CMYK JPEG of one colour (`fill` in every channel) sent in the given scans (one component list and
// spectral range each): one DC scan of all four is a progressive file of a few bytes per block; one
// full scan per component is a sequential file of several scans. Either makes a decoder keep the whole
// picture's coefficients.
inline std::vector<uint8_t> encodeCmykJpegInScans(int width, int height, const std::vector<jpeg_scan_info>& scans,
                                                  uint8_t fill = 0x80)
{
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    info.scan_info = scans.data();
    info.num_scans = static_cast<int>(scans.size());
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<std::size_t>(width) * 4, fill);
    JSAMPROW rowPointer = row.data();
    while (info.next_scanline < info.image_height)
        jpeg_write_scanlines(&info, &rowPointer, 1);
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

} // namespace kavro_engine::test
