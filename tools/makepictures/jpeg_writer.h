#pragma once

#include <cstdint>
#include <vector>

class QImage;

namespace makepictures {

// Encodes an image as a baseline JPEG: 8 bits per sample, YCbCr with the
// chroma halved in both directions (4:2:0), sequential, optimised Huffman
// tables. Returns an empty vector if libjpeg reports an error.
std::vector<std::uint8_t> encodeBaselineJpeg(const QImage& image, int quality);

} // namespace makepictures
