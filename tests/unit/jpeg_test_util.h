// JPEG files written in the tests with libjpeg: colour, grey or CMYK,
// baseline or progressive, with an APP1 segment (an EXIF block) if given.
#pragma once

#include "base/bytes.h"

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

extern "C" {
#include <jpeglib.h>
}

namespace jpeg_test {

using base::Bytes;

struct JpegSpec {
    int width = 16, height = 16;
    int components = 3;
    J_COLOR_SPACE space = JCS_RGB;
    bool progressive = false;
    bool adobeMarker = true; // written for CMYK unless false
    Bytes app1; // an APP1 segment's payload, e.g. an EXIF block
    std::function<int(int x, int y, int c)> sample = [](int, int, int) { return 128; };
};

inline Bytes makeJpeg(const JpegSpec& s)
{
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = s.width;
    c.image_height = s.height;
    c.input_components = s.components;
    c.in_color_space = s.space;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    if (s.progressive)
        jpeg_simple_progression(&c);
    c.write_Adobe_marker = s.adobeMarker && s.space == JCS_CMYK;
    jpeg_start_compress(&c, TRUE);
    if (!s.app1.empty())
        jpeg_write_marker(&c, JPEG_APP0 + 1, s.app1.data(), static_cast<unsigned>(s.app1.size()));
    std::vector<JSAMPLE> row(static_cast<std::size_t>(s.width) * s.components);
    while (c.next_scanline < c.image_height) {
        const int y = static_cast<int>(c.next_scanline);
        for (int x = 0; x < s.width; ++x)
            for (int k = 0; k < s.components; ++k)
                row[static_cast<std::size_t>(x) * s.components + k] = static_cast<JSAMPLE>(s.sample(x, y, k));
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes bytes(out, out + size);
    std::free(out);
    return bytes;
}

} // namespace jpeg_test
