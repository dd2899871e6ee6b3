// Small picture files built in the tests, byte by byte, so each test shows the
// exact fields it is about.
#pragma once

#include "base/bytes.h"
#include "cover/picture/picture.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace picture_test {

using base::Bytes;

// Reads the whole file as bytes. A file that cannot be opened gives an empty result, because the
// stream iterator then starts at its end.
inline Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline Bytes corpusFile(const std::string& relative)
{
    // The path is taken relative to COVER_CORPUS_DIR, which must be defined at build time. An
    // absent file gives empty bytes rather than an error.
    return readFile(std::string(COVER_CORPUS_DIR) + "/" + relative);
}

// Pixel values (palette index, or 0xAARRGGBB for 24/32 bits) packed into
// rows of a bitmap, each padded to 4 bytes, bottom row first unless topDown.
inline Bytes packRows(int width, int height, int bitCount, bool topDown,
                      const std::function<std::uint32_t(int, int)>& px)
{
    // The bits in a row are rounded up to a multiple of 32 and given in bytes. For example, width
    // 3 at 24 bits is 72 bits, which rounds up to 96, so the stride is 12.
    const std::size_t stride = (static_cast<std::size_t>(width) * bitCount + 31) / 32 * 4;
    // The rows start zero-filled, so the 1-bit and 4-bit cases can OR their bits in and the
    // padding stays zero.
    Bytes out(stride * height, 0);
    for (int r = 0; r < height; ++r) {
        // Output row r holds picture row y. Bottom-up rows store the last picture row first, so
        // with height 2, output row 0 asks px for y = 1.
        const int y = topDown ? r : height - 1 - r;
        std::uint8_t* row = out.data() + r * stride;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t v = px(x, y);
            // Bit counts other than 1, 4, 8, 24 and 32 write nothing and leave the row zero.
            switch (bitCount) {
            // The most significant bit is the leftmost pixel, so x = 2 sets bit 5 of byte 0.
            case 1: row[x / 8] |= static_cast<std::uint8_t>((v & 1) << (7 - x % 8)); break;
            // Even x goes in the high nibble and odd x in the low nibble.
            case 4: row[x / 2] |= static_cast<std::uint8_t>((v & 15) << (x % 2 ? 0 : 4)); break;
            case 8: row[x] = static_cast<std::uint8_t>(v); break;
            case 24:
            case 32:
                // Bytes are written low byte first, so 0xAARRGGBB is laid out as B, G, R and then
                // A at 32 bits. At 24 bits the alpha byte is dropped.
                for (int c = 0; c < bitCount / 8; ++c)
                    row[x * bitCount / 8 + c] = static_cast<std::uint8_t>(v >> (8 * c)); // B G R (A)
                break;
            }
        }
    }
    return out;
}

// These are the fields dibBytes writes, with no check against each other, so pixels must already
// match width, height and bitCount for a well-formed image.
struct Dib {
    std::int32_t width = 2;
    std::int32_t height = 2; // as stored: doubled for icons, negative for top-down
    int bitCount = 24;
    std::uint32_t compression = 0;
    // A value of 12 selects the short header with 16-bit sides. Any other value selects the
    // 40-byte layout.
    std::uint32_t headerSize = 40;
    std::uint32_t coloursUsed = 0;
    std::vector<std::uint32_t> palette; // 0x00RRGGBB
    Bytes pixels; // stored rows (and, for icons, the mask after them)
};

// The information header, palette and rows (what an icon entry holds).
inline Bytes dibBytes(const Dib& d)
{
    base::ByteWriter w;
    // The 12-byte form has no compression or colour-count fields, and it truncates width and
    // height to 16 bits.
    if (d.headerSize == 12) {
        w.u32(12);
        w.u16(static_cast<std::uint16_t>(d.width));
        w.u16(static_cast<std::uint16_t>(d.height));
        w.u16(1);
        w.u16(static_cast<std::uint16_t>(d.bitCount));
    } else {
        w.u32(d.headerSize);
        w.i32(d.width);
        w.i32(d.height);
        w.u16(1);
        w.u16(static_cast<std::uint16_t>(d.bitCount));
        w.u32(d.compression);
        w.u32(0); // image size
        w.u32(2835);
        w.u32(2835);
        w.u32(d.coloursUsed);
        w.u32(0); // important colours
        // Header sizes above 40 get zero bytes after the 40 bytes written.
        for (std::uint32_t i = 40; i < d.headerSize; ++i)
            w.u8(0);
    }
    // Palette entries go out as B, G, R. Each gets a fourth zero byte except in the 12-byte form,
    // whose entries are 3 bytes.
    for (const std::uint32_t c : d.palette) {
        w.u8(static_cast<std::uint8_t>(c));
        w.u8(static_cast<std::uint8_t>(c >> 8));
        w.u8(static_cast<std::uint8_t>(c >> 16));
        if (d.headerSize != 12)
            w.u8(0);
    }
    // The rows follow the palette directly, with no gap, which is what bmpFile's default offset
    // assumes.
    w.bytes(d.pixels);
    return w.take();
}

// A BMP file; pixelOffset < 0 puts the rows right after the palette.
inline Bytes bmpFile(const Dib& d, std::int64_t pixelOffset = -1)
{
    const Bytes dib = dibBytes(d);
    // This is where the rows begin: the 14-byte file header plus the header and palette. A 40-byte
    // header with 2 palette entries puts them at 14 + 40 + 8 = 62.
    const std::size_t rowsStart = 14 + dib.size() - d.pixels.size();
    base::ByteWriter w;
    w.bytes(std::string_view("BM"));
    // The total file size: the 14-byte file header plus everything dibBytes wrote.
    w.u32(static_cast<std::uint32_t>(14 + dib.size()));
    w.u32(0);
    // An offset that is given is written as it stands, so tests can point the rows anywhere,
    // including outside the file.
    w.u32(static_cast<std::uint32_t>(pixelOffset < 0 ? rowsStart : pixelOffset));
    w.bytes(dib);
    return w.take();
}

// Holds one directory entry and its image. iconFile takes each entry's size and offset from image.
struct IconEntry {
    std::uint8_t width = 32, height = 32, colours = 16;
    std::uint16_t bitCount = 4;
    Bytes image; // a DIB (height doubled) or a PNG
};

// An icon (type 1) or cursor (type 2) file with the entries' images after the
// directory, in order.
inline Bytes iconFile(const std::vector<IconEntry>& entries, std::uint16_t type = 1)
{
    base::ByteWriter w;
    // A zero word, then the type and the entry count.
    w.u16(0);
    w.u16(type);
    w.u16(static_cast<std::uint16_t>(entries.size()));
    // Images start after the 6-byte header and one 16-byte entry per image. With two entries, the
    // first image is at 38 and the second at 38 plus the first image's size.
    std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * entries.size());
    for (const auto& e : entries) {
        w.u8(e.width);
        w.u8(e.height);
        w.u8(e.colours);
        // A zero byte, then a plane count of 1.
        w.u8(0);
        w.u16(1);
        w.u16(e.bitCount);
        w.u32(static_cast<std::uint32_t>(e.image.size()));
        w.u32(offset);
        offset += static_cast<std::uint32_t>(e.image.size());
    }
    for (const auto& e : entries)
        w.bytes(e.image);
    return w.take();
}

// GIF LZW data for the given indices: every pixel as its own code, with a
// clear code before the table fills, so the decoder's widths stay known.
inline Bytes lzwCodes(const std::vector<std::uint8_t>& indices, int minCodeSize)
{
    Bytes out;
    std::uint32_t buffer = 0;
    int bits = 0;
    // The clear code is 2^minCodeSize and the end code is clear + 1. The first code the table can
    // define is clear + 2.
    const int clear = 1 << minCodeSize;
    int width = minCodeSize + 1;
    int next = clear + 2;
    bool fresh = true;
    // Codes are packed least significant bit first. Each code goes in above the pending bits, and
    // whole bytes are taken off the bottom.
    auto emit = [&](int code) {
        buffer |= static_cast<std::uint32_t>(code) << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(static_cast<std::uint8_t>(buffer));
            buffer >>= 8;
            bits -= 8;
        }
    };
    // After a clear, the decoder goes back to minCodeSize + 1 bits and adds no entry for the code
    // that follows.
    auto reset = [&] {
        emit(clear);
        width = minCodeSize + 1;
        next = clear + 2;
        fresh = true;
    };
    reset();
    for (const std::uint8_t i : indices) {
        emit(i);
        // This mirrors the decoder, where each code after the first since a clear defines one
        // entry. The width grows once next reaches 2^width: with minCodeSize 2, width 3 becomes 4
        // when next reaches 8.
        if (!fresh && next < 4096) {
            ++next;
            if (next == (1 << width) && width < 12)
                ++width;
        }
        fresh = false;
        // Clearing at 4000 keeps next below 4096, so the stream never reaches a full table.
        if (next >= 4000)
            reset();
    }
    // The end code is written at the width then in effect.
    emit(clear + 1);
    // This flushes the last partial byte, whose unused high bits are zero.
    if (bits > 0)
        out.push_back(static_cast<std::uint8_t>(buffer));
    return out;
}

// Real GIF LZW compression (the table grows and, past 4096 entries, stays
// full without a clear code), for streams with long strings in them.
inline Bytes lzwCompress(const std::vector<std::uint8_t>& indices, int minCodeSize)
{
    Bytes out;
    std::uint32_t buffer = 0;
    int bits = 0;
    const int clear = 1 << minCodeSize;
    int width = minCodeSize + 1;
    // The decoder defines each entry one code later than the encoder, so code widths must follow
    // this count rather than encoderNext.
    int decoderNext = clear + 2; // what the decoder will have defined
    int encoderNext = clear + 2;
    bool first = true;
    // Maps a pair of prefix code and next index to the code for that string.
    std::map<std::pair<int, std::uint8_t>, int> table;
    auto emit = [&](int code) {
        buffer |= static_cast<std::uint32_t>(code) << bits;
        bits += width;
        while (bits >= 8) {
            out.push_back(static_cast<std::uint8_t>(buffer));
            buffer >>= 8;
            bits -= 8;
        }
        // The width changes on the same code for encoder and decoder, because both count one entry
        // for each code after the first.
        if (!first && decoderNext < 4096) {
            ++decoderNext;
            if (decoderNext == (1 << width) && width < 12)
                ++width;
        }
        first = false;
    };
    emit(clear);
    // Setting first again keeps the clear code from counting as the first data code, which defines
    // no entry.
    first = true;
    int current = -1;
    for (const std::uint8_t c : indices) {
        // The first index starts the current string.
        if (current < 0) {
            current = c;
            continue;
        }
        // A known string is extended by one index, with no output.
        if (const auto it = table.find({current, c}); it != table.end()) {
            current = it->second;
            continue;
        }
        // The longest known string is written. While codes remain, prefix plus c gets the next
        // code; once 4096 codes are taken, the table stays full and no clear is sent.
        emit(current);
        if (encoderNext < 4096)
            table[{current, c}] = encoderNext++;
        current = c;
    }
    // Empty input writes only the clear and end codes.
    if (current >= 0)
        emit(current);
    emit(clear + 1);
    if (bits > 0)
        out.push_back(static_cast<std::uint8_t>(buffer));
    return out;
}

// Splits data into blocks of at most 255 bytes, each with a length prefix, and ends with a
// zero-length block. For example, 300 bytes become 255, 45 and then 0, and empty data gives a
// single 0.
inline Bytes subBlocks(const Bytes& data)
{
    Bytes out;
    for (std::size_t i = 0; i < data.size(); i += 255) {
        const std::size_t n = std::min<std::size_t>(255, data.size() - i);
        out.push_back(static_cast<std::uint8_t>(n));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(i),
                   data.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    out.push_back(0);
    return out;
}

struct GifFrame {
    int left = 0, top = 0, width = 2, height = 2;
    std::vector<std::uint8_t> indices; // width*height, in file order
    int delayCs = 0;
    int disposal = 0;
    int transparent = -1; // -1: none
    bool graphicControl = true;
    bool interlaced = false;
    std::vector<std::uint32_t> localPalette; // 0xRRGGBB, a power of two in size
    int minCodeSize = 2;
    Bytes rawData; // when not empty, the LZW bytes as given
};

// Colours are written R, G, B, high byte first, unlike the B, G, R order of the bitmap palettes.
inline void paletteBytes(base::ByteWriter& w, const std::vector<std::uint32_t>& palette)
{
    for (const std::uint32_t c : palette) {
        w.u8(static_cast<std::uint8_t>(c >> 16));
        w.u8(static_cast<std::uint8_t>(c >> 8));
        w.u8(static_cast<std::uint8_t>(c));
    }
}

// Returns the smallest n with 2^(n+1) >= entries. For example, 4 entries give 1 and 5 give 2,
// while 0 or 1 give 0.
inline int paletteBits(std::size_t entries)
{
    int n = 0;
    while ((std::size_t{2} << n) < entries)
        ++n;
    return n;
}

inline Bytes gifFile(int width, int height, const std::vector<std::uint32_t>& global,
                     const std::vector<GifFrame>& frames, bool trailer = true)
{
    base::ByteWriter w;
    w.bytes(std::string_view("GIF89a"));
    w.u16(static_cast<std::uint16_t>(width));
    w.u16(static_cast<std::uint16_t>(height));
    // Sets the table flag and size field for a non-empty global table, and zero otherwise. Two
    // zero bytes follow, and then the table's colours, if any.
    w.u8(global.empty() ? 0 : static_cast<std::uint8_t>(0x80 | paletteBits(global.size())));
    w.u8(0);
    w.u8(0);
    paletteBytes(w, global);
    for (const auto& f : frames) {
        if (f.graphicControl) {
            w.u8(0x21);
            w.u8(0xF9);
            w.u8(4);
            // Disposal goes in bits 2 to 4 and the transparency flag in bit 0. Without
            // transparency, the index byte written is 0.
            w.u8(static_cast<std::uint8_t>(f.disposal << 2 | (f.transparent >= 0 ? 1 : 0)));
            w.u16(static_cast<std::uint16_t>(f.delayCs));
            w.u8(static_cast<std::uint8_t>(f.transparent >= 0 ? f.transparent : 0));
            w.u8(0);
        }
        w.u8(0x2C);
        w.u16(static_cast<std::uint16_t>(f.left));
        w.u16(static_cast<std::uint16_t>(f.top));
        w.u16(static_cast<std::uint16_t>(f.width));
        w.u16(static_cast<std::uint16_t>(f.height));
        // 0x40 marks interlaced rows, and a local table adds 0x80 and its size field.
        std::uint8_t flags = f.interlaced ? 0x40 : 0;
        if (!f.localPalette.empty())
            flags |= static_cast<std::uint8_t>(0x80 | paletteBits(f.localPalette.size()));
        w.u8(flags);
        paletteBytes(w, f.localPalette);
        w.u8(static_cast<std::uint8_t>(f.minCodeSize));
        // When rawData is given, it replaces the coded indices, so a test can supply any stream.
        // Either way the bytes go through subBlocks.
        w.bytes(subBlocks(f.rawData.empty() ? lzwCodes(f.indices, f.minCodeSize) : f.rawData));
    }
    // With trailer false, the file ends right after the last frame's blocks.
    if (trailer)
        w.u8(0x3B);
    return w.take();
}

struct Pcx {
    std::uint8_t version = 5;
    int bitCount = 8;
    int planes = 1;
    int width = 4, height = 2;
    int bytesPerLine = 4;
    Bytes coded; // run-length coded rows as stored
    bool paletteBlock = true;
    std::vector<std::uint32_t> palette; // 0xRRGGBB, up to 256
};

inline Bytes pcxFile(const Pcx& p)
{
    // A 128-byte header, zero in every byte not set below.
    Bytes out(128, 0);
    out[0] = 0x0A;
    out[1] = p.version;
    out[2] = 1;
    out[3] = static_cast<std::uint8_t>(p.bitCount);
    // The sides are stored as the last coordinate, width - 1 and height - 1, low byte first, with
    // the first coordinates left zero.
    out[8] = static_cast<std::uint8_t>(p.width - 1);
    out[9] = static_cast<std::uint8_t>((p.width - 1) >> 8);
    out[10] = static_cast<std::uint8_t>(p.height - 1);
    out[11] = static_cast<std::uint8_t>((p.height - 1) >> 8);
    out[65] = static_cast<std::uint8_t>(p.planes);
    out[66] = static_cast<std::uint8_t>(p.bytesPerLine);
    out[67] = static_cast<std::uint8_t>(p.bytesPerLine >> 8);
    base::ByteWriter w;
    w.bytes(out);
    // The coded rows are written as given, with no check against the sides or bytesPerLine.
    w.bytes(p.coded);
    // The palette block always holds 256 entries in R, G, B order, with missing ones zero, after a
    // 0x0C byte.
    if (p.paletteBlock) {
        w.u8(0x0C);
        for (int i = 0; i < 256; ++i) {
            const std::uint32_t c = i < static_cast<int>(p.palette.size()) ? p.palette[i] : 0;
            w.u8(static_cast<std::uint8_t>(c >> 16));
            w.u8(static_cast<std::uint8_t>(c >> 8));
            w.u8(static_cast<std::uint8_t>(c));
        }
    }
    return w.take();
}

inline std::uint32_t pixel(const cover::picture::Frame& f, int x, int y)
{
    // The index is row-major, y × width + x. at() throws for a position outside the pixel vector.
    return f.pixels.at(static_cast<std::size_t>(y) * f.width + x);
}

inline std::vector<std::uint32_t> pixels(const cover::picture::Frame& f)
{
    // Returns a new vector holding the frame's pixels.
    return f.pixels;
}

} // namespace picture_test
