// Palette images for the 1-, 4- and 8-bit icon entries.
#pragma once

#include <QImage>

#include <cstdint>
#include <vector>

namespace makeicon {

struct IndexedImage {
    int width = 0, height = 0;
    std::vector<QRgb> palette; // exactly 2, 16 or 256 entries
    std::vector<std::uint8_t> indices; // row by row from the top
    std::vector<bool> transparent; // the AND mask: true shows what lies beneath
};

// Maps every pixel to the nearest palette entry (by a weighted RGB distance).
// Pixels less than half opaque become transparent, with palette index 0,
// which must be black so that the masked pixels draw nothing.
IndexedImage mapToPalette(const QImage& image, const std::vector<QRgb>& palette);

// A 256-entry palette: black first, then the image's own colours in the order
// first met; if it has more than 255, the most frequent ones. Unused entries
// are black.
std::vector<QRgb> paletteOf(const QImage& image);

// The sixteen colours of the 4-bit entries: the design's own colours, with
// near neighbours merged by hand.
std::vector<QRgb> sixteenColours();

// Black and white, for the 1-bit entry.
std::vector<QRgb> twoColours();

} // namespace makeicon
