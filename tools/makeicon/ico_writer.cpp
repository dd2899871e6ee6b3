/*
 * Writes images as an ICO file: a 6-byte header, one 16-byte directory entry per image, then the
 * image data in the same order. Each image is a DIB: a 40-byte info header whose height counts
 * both the colour rows and the mask, then bottom-up colour rows, then a 1-bit AND mask. A QImage
 * becomes 32-bit BGRA. An IndexedImage gets 1, 4 or 8 bits per pixel, chosen by the size of its
 * palette, and a palette written ahead of its pixels. All numbers are little-endian through u8,
 * u16 and u32.
 */
#include "ico_writer.h"

namespace makeicon {
namespace {

void u8(QByteArray& out, int v)
{
    out.append(static_cast<char>(v & 0xFF));
}

void u16(QByteArray& out, int v)
{
    u8(out, v);
    u8(out, v >> 8);
}

void u32(QByteArray& out, quint32 v)
{
    u16(out, static_cast<int>(v & 0xFFFF));
    u16(out, static_cast<int>(v >> 16));
}

// Rows of a DIB are padded to a multiple of four bytes.
int stride(int width, int bits)
{
    // Rounds the row's bit count up to whole 32-bit words: 22 px at 1 bit take 4 bytes, and at 4
    // bits take 12.
    return (width * bits + 31) / 32 * 4;
}

void infoHeader(QByteArray& out, int width, int height, int bits, int paletteSize)
{
    u32(out, 40);
    u32(out, static_cast<quint32>(width));
    u32(out, static_cast<quint32>(height * 2)); // colour bits and mask together
    u16(out, 1);
    u16(out, bits);
    u32(out, 0); // no compression
    // The size counts the colour rows plus the mask rows; the palette is not included.
    u32(out, static_cast<quint32>((stride(width, bits) + stride(width, 1)) * height));
    u32(out, 0);
    u32(out, 0);
    u32(out, static_cast<quint32>(paletteSize));
    u32(out, 0);
}

void andMask(QByteArray& out, int width, int height, const std::vector<bool>& transparent)
{
    const int rowBytes = stride(width, 1);
    // Mask rows run bottom-up to match the colour rows. A set bit marks a transparent pixel, and
    // the leftmost pixel takes the most significant bit.
    for (int y = height - 1; y >= 0; --y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < width; ++x)
            if (transparent[static_cast<std::size_t>(y) * width + x])
                row[x / 8] = static_cast<char>(row[x / 8] | (0x80 >> (x % 8)));
        out.append(row);
    }
}

QByteArray dib(const QImage& source)
{
    // Any alpha below 128 marks the pixel transparent in the mask, while the full alpha is still
    // written in the colour bytes.
    const QImage image = source.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    QByteArray out;
    infoHeader(out, w, h, 32, 0);
    std::vector<bool> transparent;
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x)
            transparent.push_back(qAlpha(row[x]) < 128);
    }
    for (int y = h - 1; y >= 0; --y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            u8(out, qBlue(row[x]));
            u8(out, qGreen(row[x]));
            u8(out, qRed(row[x]));
            u8(out, qAlpha(row[x]));
        }
    }
    andMask(out, w, h, transparent);
    return out;
}

QByteArray dib(const IndexedImage& image)
{
    // Two or fewer colours give 1 bit, 3 to 16 give 4 bits, and more give 8.
    const int bits = image.palette.size() <= 2 ? 1 : image.palette.size() <= 16 ? 4 : 8;
    const int w = image.width, h = image.height;
    QByteArray out;
    infoHeader(out, w, h, bits, 0);
    for (QRgb c : image.palette) {
        u8(out, qBlue(c));
        u8(out, qGreen(c));
        u8(out, qRed(c));
        u8(out, 0);
    }
    const int rowBytes = stride(w, bits);
    for (int y = h - 1; y >= 0; --y) {
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < w; ++x) {
            const int index = image.indices[static_cast<std::size_t>(y) * w + x];
            const int bit = x * bits;
            // Pixels are packed from the high bits down. At 4 bits, x 0 shifts by 4 and x 1 by 0,
            // so both share one byte.
            const int shift = 8 - bits - bit % 8;
            row[bit / 8] = static_cast<char>(row[bit / 8] | (index << shift));
        }
        out.append(row);
    }
    andMask(out, w, h, image.transparent);
    return out;
}

struct Directory {
    int width, height, colourCount, bits;
};

} // namespace

QByteArray writeIco(const std::vector<IconEntry>& entries)
{
    std::vector<QByteArray> images;
    std::vector<Directory> directory;
    for (const IconEntry& entry : entries) {
        if (const QImage* image = std::get_if<QImage>(&entry)) {
            images.push_back(dib(*image));
            directory.push_back({image->width(), image->height(), 0, 32});
        } else {
            const IndexedImage& indexed = std::get<IndexedImage>(entry);
            // Must match the bit depth chosen inside dib for the same image.
            const int bits = indexed.palette.size() <= 2 ? 1 : indexed.palette.size() <= 16 ? 4 : 8;
            images.push_back(dib(indexed));
            // The colour count is the palette size, written as 0 when there
            // are 256 colours or more (it does not fit in the byte).
            directory.push_back({indexed.width, indexed.height, bits == 8 ? 0 : 1 << bits, bits});
        }
    }

    QByteArray out;
    u16(out, 0); // reserved
    u16(out, 1); // type: icon
    u16(out, static_cast<int>(entries.size()));
    // The first image starts after the header and the directory: with 3 entries, at 6 + 48 = 54.
    quint32 offset = static_cast<quint32>(6 + 16 * entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const Directory& d = directory[i];
        // A single byte cannot hold 256, so 256 and up are written as 0.
        u8(out, d.width >= 256 ? 0 : d.width);
        u8(out, d.height >= 256 ? 0 : d.height);
        u8(out, d.colourCount);
        u8(out, 0);
        u16(out, 1); // planes
        u16(out, d.bits);
        u32(out, static_cast<quint32>(images[i].size()));
        u32(out, offset);
        // Offsets accumulate in the same order the images are appended below.
        offset += static_cast<quint32>(images[i].size());
    }
    for (const QByteArray& image : images)
        out.append(image);
    return out;
}

} // namespace makeicon
