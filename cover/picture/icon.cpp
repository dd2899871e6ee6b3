// Icon and cursor files: a directory of entries, one of which is shown.
//
//   00 00  01 00  02 00                 reserved, type (1 icon, 2 cursor), 2 entries
//   20 20 10 00  01 00 04 00  E8 02 00 00  26 00 00 00
//   |  |  |  |   planes/hotspot x, bits/hotspot y, bytes in entry, entry offset
//   |  |  |  reserved
//   |  |  colour count (0: 256 or more colours)
//   width, height (0: 256)
//   10 10 10 00  ...                    second entry, 16x16
// An entry is either a PNG file (decoded as any PNG) or a bitmap as in a BMP file without the file
// header: its height counts the colour rows and the 1-bit AND mask rows that
// follow them (a set mask bit is transparent), so the picture is half as tall.
#include "cover/picture/decoders.h"

#include <algorithm>

namespace cover::picture::detail {
namespace {

constexpr std::size_t kDirectory = 6;
constexpr std::size_t kEntry = 16;

// The first entry 32 pixels wide with 16 or more colours, else the last one.
std::size_t chooseEntry(base::ByteView bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = bytes.data() + kDirectory + i * kEntry;
        const unsigned colours = e[2];
        if (e[0] == 32 && (colours == 0 || colours >= 16))
            return i;
    }
    return count - 1;
}

bool isPng(base::ByteView data)
{
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    return data.size() >= 8 && std::equal(kSignature, kSignature + 8, data.begin());
}

// Bits per pixel of an entry as its own image says (the directory's field is
// often 0): a PNG counts as 32; an entry past the end of the file as 0.
unsigned entryDepth(base::ByteView bytes, const std::uint8_t* e)
{
    const std::uint32_t offset = le32(e + 12);
    if (offset >= bytes.size())
        return 0;
    const base::ByteView data = bytes.subspan(offset);
    if (isPng(data))
        return 32;
    return data.size() >= 16 ? le16(data.data() + 14) : 0;
}

// The entry `size` pixels wide (0 in the directory is 256) with the most
// bits per pixel, the first of equals; else the usual choice.
std::size_t chooseEntryOfSize(base::ByteView bytes, std::size_t count, int size)
{
    std::size_t best = count;
    unsigned bestDepth = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* e = bytes.data() + kDirectory + i * kEntry;
        const int width = e[0] == 0 ? 256 : e[0];
        if (width != size)
            continue;
        const unsigned depth = entryDepth(bytes, e);
        if (best == count || depth > bestDepth) {
            best = i;
            bestDepth = depth;
        }
    }
    return best < count ? best : chooseEntry(bytes, count);
}

void applyMask(base::ByteView data, std::uint64_t maskStart, bool topDown, Frame& frame)
{
    const int w = frame.width;
    const int h = frame.height;
    const std::uint64_t stride = dibStride(static_cast<std::uint64_t>(w), 1);
    const std::uint64_t rowBytes = (static_cast<std::uint64_t>(w) + 7) / 8;
    for (int r = 0; r < h; ++r) {
        // A missing or short mask leaves the rest opaque.
        const std::uint64_t start = maskStart + static_cast<std::uint64_t>(r) * stride;
        if (start + rowBytes > data.size())
            break;
        const std::uint8_t* bits = data.data() + start;
        const int y = topDown ? r : h - 1 - r;
        std::uint32_t* row = frame.pixels.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x)
            if ((bits[x >> 3] >> (7 - (x & 7))) & 1)
                row[x] = 0;
    }
}

Result dibEntry(base::ByteView data, Kind kind, const Options& options)
{
    DibHeader header;
    if (const Error e = readDibHeader(data, header); e != Error::None)
        return failure(e);
    if (const Error e = checkDibFormat(header); e != Error::None)
        return failure(e);
    const std::int64_t w = header.width < 0 ? -header.width : header.width;
    const std::int64_t h = (header.height < 0 ? -header.height : header.height) / 2;
    if (const Error e = checkSize(w, h, options.limits); e != Error::None)
        return failure(e);

    // The rows follow the palette directly, and the mask follows the rows.
    DibPixels in;
    const std::uint64_t paletteEnd = header.headerSize + dibPaletteEntries(header) * dibPaletteEntrySize(header);
    if (const Error e = locateDibPixels(data, header, header.headerSize, paletteEnd, static_cast<std::uint64_t>(w),
                                        static_cast<std::uint64_t>(h), in);
        e != Error::None)
        return failure(e);

    Frame frame;
    frame.width = static_cast<int>(w);
    frame.height = static_cast<int>(h);
    frame.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::uint8_t alphaSeen = 0;
    readDibRows(in, frame, alphaSeen);

    // A 32-bit entry whose fourth bytes are not all zero carries its own
    // alpha; older ones leave them zero and rely on the mask like the rest.
    if (header.bitCount != 32 || alphaSeen == 0) {
        for (auto& px : frame.pixels)
            px |= 0xFF000000u;
        applyMask(data, paletteEnd + in.stride * static_cast<std::uint64_t>(h), in.topDown, frame);
    }

    Picture picture;
    picture.kind = kind;
    picture.width = frame.width;
    picture.height = frame.height;
    picture.frames.push_back(std::move(frame));
    return Result{std::move(picture), Error::None, Kind::None, {}};
}

ProbeResult probeDibEntry(base::ByteView data, Kind kind, const Limits& limits)
{
    DibHeader header;
    if (const Error e = readDibHeader(data, header); e != Error::None)
        return refused(kind, e);
    if (const Error e = checkDibFormat(header); e != Error::None)
        return refused(kind, e);
    const std::int64_t w = header.width < 0 ? -header.width : header.width;
    const std::int64_t h = (header.height < 0 ? -header.height : header.height) / 2;
    if (const Error e = checkSize(w, h, limits); e != Error::None)
        return refused(kind, e);
    DibPixels in;
    const std::uint64_t paletteEnd = header.headerSize + dibPaletteEntries(header) * dibPaletteEntrySize(header);
    if (const Error e = locateDibPixels(data, header, header.headerSize, paletteEnd, static_cast<std::uint64_t>(w),
                                        static_cast<std::uint64_t>(h), in);
        e != Error::None)
        return refused(kind, e);
    return probed(kind, w, h);
}

} // namespace

ProbeResult probeIcon(base::ByteView bytes, const Limits& limits)
{
    const Kind guess = bytes.size() >= 4 && le16(bytes.data() + 2) == 2 ? Kind::Cursor : Kind::Icon;
    if (bytes.size() < kDirectory)
        return refused(guess, Error::Truncated);
    const std::uint16_t type = le16(bytes.data() + 2);
    const std::size_t count = le16(bytes.data() + 4);
    if (le16(bytes.data()) != 0 || (type != 1 && type != 2) || count == 0)
        return refused(guess, Error::BadHeader);
    if (kDirectory + count * kEntry > bytes.size())
        return refused(guess, Error::Truncated);
    const Kind kind = type == 1 ? Kind::Icon : Kind::Cursor;
    const std::uint8_t* entry = bytes.data() + kDirectory + chooseEntry(bytes, count) * kEntry;
    const std::uint32_t offset = le32(entry + 12);
    if (offset >= bytes.size())
        return refused(kind, Error::Truncated);
    const base::ByteView data = bytes.subspan(offset);
    if (isPng(data))
        return probePngAs(data, limits, kind);
    return probeDibEntry(data, kind, limits);
}

Result decodeIcon(base::ByteView bytes, const Options& options)
{
    if (bytes.size() < kDirectory)
        return failure(Error::Truncated);
    const std::uint16_t type = le16(bytes.data() + 2);
    const std::size_t count = le16(bytes.data() + 4);
    if (le16(bytes.data()) != 0 || (type != 1 && type != 2) || count == 0)
        return failure(Error::BadHeader);
    if (kDirectory + count * kEntry > bytes.size())
        return failure(Error::Truncated);
    const Kind kind = type == 1 ? Kind::Icon : Kind::Cursor;

    const std::size_t chosen =
        options.iconSize > 0 ? chooseEntryOfSize(bytes, count, options.iconSize) : chooseEntry(bytes, count);
    const std::uint8_t* entry = bytes.data() + kDirectory + chosen * kEntry;
    const std::uint32_t offset = le32(entry + 12);
    if (offset >= bytes.size())
        return failure(Error::Truncated);
    // The entry's own byte count is often wrong; its bitmap header (or the
    // PNG) says how long it is, so the entry runs to the end of the file.
    const base::ByteView data = bytes.subspan(offset);
    if (isPng(data))
        return decodePngAs(data, options, kind);
    return dibEntry(data, kind, options);
}

} // namespace cover::picture::detail
