/*
 * Turns ARGB images into palette images for the 1-, 4- and 8-bit icon entries. paletteOf collects
 * an image's own colours, while sixteenColours and twoColours give fixed palettes. mapToPalette
 * then gives each pixel the nearest entry under a weighted RGB distance. In both paletteOf and
 * mapToPalette, pixels with alpha below 128 are left out of the colours; mapToPalette marks them
 * transparent with index 0, so every palette starts with black.
 */
#include "quantize.h"

#include "palette_colours.h"

#include <algorithm>
#include <limits>
#include <map>

namespace makeicon {
namespace {

int distance(QRgb a, QRgb b)
{
    const int dr = qRed(a) - qRed(b), dg = qGreen(a) - qGreen(b), db = qBlue(a) - qBlue(b);
    // The weights make green count most and blue least: a difference of 10 costs 300 in red, 400
    // in green and 200 in blue. With channels in 0..255 the sum stays well inside an int.
    return 3 * dr * dr + 4 * dg * dg + 2 * db * db;
}

} // namespace

IndexedImage mapToPalette(const QImage& source, const std::vector<QRgb>& palette)
{
    // Converting first lets every scanline be read as QRgb values, whatever the source format.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    IndexedImage out;
    out.width = image.width();
    out.height = image.height();
    out.palette = palette;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = row[x];
            if (qAlpha(c) < 128) {
                out.indices.push_back(0);
                out.transparent.push_back(true);
                continue;
            }
            std::size_t best = 0;
            int bestDistance = std::numeric_limits<int>::max();
            for (std::size_t i = 0; i < palette.size(); ++i) {
                const int d = distance(c, palette[i]);
                // A strict comparison keeps the lowest index on a tie, so a colour matching both
                // entry 0 and a black padding entry gets 0.
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            out.indices.push_back(static_cast<std::uint8_t>(best));
            out.transparent.push_back(false);
        }
    }
    return out;
}

std::vector<QRgb> paletteOf(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    std::vector<QRgb> order;
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(row[x]) < 128)
                continue;
            // Alpha is dropped so that one colour seen at different opacities is counted once.
            const QRgb c = qRgb(qRed(row[x]), qGreen(row[x]), qBlue(row[x]));
            // A colour not yet in the map starts at 0, so only its first sighting appends it,
            // keeping the first-met order.
            if (counts[c]++ == 0)
                order.push_back(c);
        }
    }
    if (order.size() > 255) {
        // A stable sort keeps first-met order among colours of equal count before the 255 most
        // frequent are kept.
        std::stable_sort(order.begin(), order.end(), [&](QRgb a, QRgb b) { return counts[a] > counts[b]; });
        order.resize(255);
    }
    std::vector<QRgb> palette{qRgb(0, 0, 0)};
    palette.insert(palette.end(), order.begin(), order.end());
    palette.resize(256, qRgb(0, 0, 0));
    return palette;
}

std::vector<QRgb> sixteenColours()
{
    using namespace colours;
    const QColor list[] = {Qt::black, cover,  page, pageEdge, text,     ribbon, roof,  frame,
                           skyTop,    skyLow, sun,  hillFar,  hillNear, skin,   shirt, door};
    std::vector<QRgb> palette;
    for (const QColor& c : list)
        palette.push_back(c.rgb());
    return palette;
}

std::vector<QRgb> twoColours()
{
    return {qRgb(0, 0, 0), qRgb(255, 255, 255)};
}

} // namespace makeicon
