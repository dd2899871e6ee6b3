// BMP files and the bitmaps inside icon entries.
//
// A BMP file, e.g. a 2x1 24-bit one (58 bytes):
//   42 4D  3A 00 00 00  00 00 00 00  36 00 00 00    "BM", file size, reserved, pixel offset 54
//   28 00 00 00  02 00 00 00  01 00 00 00           header size 40, width 2, height 1
//   01 00  18 00  00 00 00 00  08 00 00 00 ...      planes, 24 bits, compression 0 (none), ...
//   00 00 FF  FF 00 00  00 00                       red, blue (B G R order), 2 padding bytes
// Longer headers (52, 56, 64, 108, 124 bytes) start the same way; the palette
// follows the header of whatever size the file gives. The 12-byte header of
// OS/2 bitmaps has 16-bit sizes and 3-byte palette entries.
#include "cover/picture/area_scaler.h"
#include "cover/picture/decoders.h"

#include <array>
#include <vector>

namespace cover::picture::detail {

Error readDibHeader(base::ByteView dib, DibHeader& out)
{
    if (dib.size() < 4)
        return Error::Truncated;
    const std::uint8_t* p = dib.data();
    out = DibHeader{};
    out.headerSize = le32(p);
    if (out.headerSize == 12) {
        if (dib.size() < 12)
            return Error::Truncated;
        out.core = true;
        out.width = le16(p + 4);
        out.height = le16(p + 6);
        out.bitCount = le16(p + 10);
        return Error::None;
    }
    // Anything shorter than width, height, planes and bit count is no header.
    if (out.headerSize < 16)
        return Error::BadHeader;
    if (out.headerSize > dib.size())
        return Error::Truncated;
    out.width = static_cast<std::int32_t>(le32(p + 4));
    out.height = static_cast<std::int32_t>(le32(p + 8));
    out.bitCount = le16(p + 14);
    // Short OS/2 2.x headers end early; the fields they leave out are zero.
    if (out.headerSize >= 20)
        out.compression = le32(p + 16);
    if (out.headerSize >= 36)
        out.coloursUsed = le32(p + 32);
    return Error::None;
}

Error checkDibFormat(const DibHeader& header)
{
    if (header.compression != 0)
        return Error::Unsupported;
    switch (header.bitCount) {
    case 1:
    case 4:
    case 8:
    case 24:
    case 32: return Error::None;
    default: return Error::Unsupported;
    }
}

std::size_t dibPaletteEntries(const DibHeader& header)
{
    if (header.bitCount > 8)
        return 0;
    const std::size_t most = std::size_t{1} << header.bitCount;
    if (header.coloursUsed == 0 || header.coloursUsed > most)
        return most;
    return header.coloursUsed;
}

namespace {

// Unused palette slots, and indices past the palette, are opaque black.
std::array<std::uint32_t, 256> dibPalette(const DibPixels& in)
{
    std::array<std::uint32_t, 256> palette;
    palette.fill(kOpaqueBlack);
    for (std::size_t i = 0; i < in.paletteEntries && i < palette.size(); ++i) {
        const std::uint8_t* e = in.palette + i * in.paletteEntrySize;
        palette[i] = argb(0xFF, e[2], e[1], e[0]);
    }
    return palette;
}

// One stored row (0 is the first in the file) as w pixels at dst; returns
// the OR of the fourth bytes of a 32-bit row.
std::uint8_t readDibRow(const DibPixels& in, const std::array<std::uint32_t, 256>& palette, int storedRow, int w,
                        std::uint32_t* dst)
{
    const std::uint8_t* src = in.rows + static_cast<std::uint64_t>(storedRow) * in.stride;
    std::uint8_t alpha = 0;
    switch (in.bitCount) {
    case 1:
        for (int x = 0; x < w; ++x)
            dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
        break;
    case 4:
        for (int x = 0; x < w; ++x)
            dst[x] = palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 0x0F];
        break;
    case 8:
        for (int x = 0; x < w; ++x)
            dst[x] = palette[src[x]];
        break;
    case 24:
        for (int x = 0; x < w; ++x, src += 3)
            dst[x] = argb(0xFF, src[2], src[1], src[0]);
        break;
    case 32:
        for (int x = 0; x < w; ++x, src += 4) {
            alpha |= src[3];
            dst[x] = argb(src[3], src[2], src[1], src[0]);
        }
        break;
    default: break;
    }
    return alpha;
}

} // namespace

Error locateDibPixels(base::ByteView bytes, const DibHeader& header, std::uint64_t paletteStart,
                      std::uint64_t rowsStart, std::uint64_t width, std::uint64_t height, DibPixels& out)
{
    const std::size_t entries = dibPaletteEntries(header);
    const std::uint64_t paletteEnd = paletteStart + entries * dibPaletteEntrySize(header);
    if (rowsStart < paletteEnd)
        return Error::BadHeader;
    if (paletteEnd > bytes.size())
        return Error::Truncated;
    // checkSize has held each side to at most 65536 and the whole to
    // kMaxPixels, so these sums stay far from overflow.
    const std::uint64_t stride = dibStride(width, header.bitCount);
    const std::uint64_t lastRow = (width * header.bitCount + 7) / 8;
    if (rowsStart + stride * (height - 1) + lastRow > bytes.size())
        return Error::Truncated;

    out = DibPixels{};
    out.palette = bytes.data() + paletteStart;
    out.paletteEntries = entries;
    out.paletteEntrySize = dibPaletteEntrySize(header);
    out.rows = bytes.data() + rowsStart;
    out.stride = stride;
    out.bitCount = header.bitCount;
    out.topDown = header.height < 0;
    return Error::None;
}

void readDibRows(const DibPixels& in, Frame& frame, std::uint8_t& alphaSeen)
{
    const std::array<std::uint32_t, 256> palette = dibPalette(in);
    const int w = frame.width;
    const int h = frame.height;
    std::uint8_t alpha = 0;
    for (int r = 0; r < h; ++r) {
        const int y = in.topDown ? r : h - 1 - r;
        alpha |= readDibRow(in, palette, r, w, frame.pixels.data() + static_cast<std::size_t>(y) * w);
    }
    alphaSeen = alpha;
}

ProbeResult probeBmp(base::ByteView bytes, const Limits& limits)
{
    constexpr std::size_t kFileHeader = 14;
    if (bytes.size() < kFileHeader + 4)
        return refused(Kind::Bmp, Error::Truncated);
    if (bytes[0] != 'B' || bytes[1] != 'M')
        return refused(Kind::Bmp, Error::BadHeader);
    DibHeader header;
    if (const Error e = readDibHeader(bytes.subspan(kFileHeader), header); e != Error::None)
        return refused(Kind::Bmp, e);
    if (const Error e = checkDibFormat(header); e != Error::None)
        return refused(Kind::Bmp, e);
    if (const Error e = checkSize(header.width, header.height, limits); e != Error::None)
        return refused(Kind::Bmp, e);
    const std::uint64_t w = header.width < 0 ? -header.width : header.width;
    const std::uint64_t h = header.height < 0 ? -header.height : header.height;
    DibPixels in;
    if (const Error e =
            locateDibPixels(bytes, header, kFileHeader + header.headerSize, le32(bytes.data() + 10), w, h, in);
        e != Error::None)
        return refused(Kind::Bmp, e);
    return probed(Kind::Bmp, static_cast<std::int64_t>(w), static_cast<std::int64_t>(h));
}

Result decodeBmp(base::ByteView bytes, const Options& options)
{
    constexpr std::size_t kFileHeader = 14;
    if (bytes.size() < kFileHeader + 4)
        return failure(Error::Truncated);
    if (bytes[0] != 'B' || bytes[1] != 'M')
        return failure(Error::BadHeader);
    const std::uint64_t pixelOffset = le32(bytes.data() + 10);

    DibHeader header;
    if (const Error e = readDibHeader(bytes.subspan(kFileHeader), header); e != Error::None)
        return failure(e);
    if (const Error e = checkDibFormat(header); e != Error::None)
        return failure(e);
    if (const Error e = checkSize(header.width, header.height, options.limits); e != Error::None)
        return failure(e);
    const std::uint64_t w = header.width < 0 ? -header.width : header.width;
    const std::uint64_t h = header.height < 0 ? -header.height : header.height;

    DibPixels in;
    if (const Error e = locateDibPixels(bytes, header, kFileHeader + header.headerSize, pixelOffset, w, h, in);
        e != Error::None)
        return failure(e);

    Frame frame;
    const bool fit = options.fitWidth > 0 && options.fitHeight > 0
        && (static_cast<std::uint64_t>(options.fitWidth) != w || static_cast<std::uint64_t>(options.fitHeight) != h);
    if (fit) {
        // Shown at another size: each row goes through the area scaler as
        // it is read, top row first, and only the fitted frame is made.
        const std::array<std::uint32_t, 256> palette = dibPalette(in);
        std::vector<std::uint32_t> row(w);
        AreaScaler scaler(static_cast<int>(w), static_cast<int>(h), options.fitWidth, options.fitHeight);
        for (std::uint64_t y = 0; y < h; ++y) {
            const int stored = static_cast<int>(in.topDown ? y : h - 1 - y);
            readDibRow(in, palette, stored, static_cast<int>(w), row.data());
            // A BMP is opaque: the fourth byte of a 32-bit pixel means nothing here.
            if (header.bitCount == 32)
                for (auto& px : row)
                    px |= 0xFF000000u;
            scaler.push(row.data());
        }
        frame = scaler.take();
    } else {
        frame.width = static_cast<int>(w);
        frame.height = static_cast<int>(h);
        frame.pixels.resize(w * h);
        std::uint8_t alphaSeen = 0;
        readDibRows(in, frame, alphaSeen);
        if (header.bitCount == 32)
            for (auto& px : frame.pixels)
                px |= 0xFF000000u;
    }

    Picture picture;
    picture.kind = Kind::Bmp;
    picture.width = static_cast<int>(w);
    picture.height = static_cast<int>(h);
    picture.frames.push_back(std::move(frame));
    return Result{std::move(picture), Error::None, Kind::None, {}};
}

} // namespace cover::picture::detail
