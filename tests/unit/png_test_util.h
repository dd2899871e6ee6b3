// PNG files written in the tests, chunk by chunk, so that a test can show
// the exact colour type, depth, interlacing, transparency or damage it is
// about. Samples are given per pixel and channel; rows are stored with
// filter 0 and compressed with zlib.
#pragma once

#include "base/bytes.h"

#include <zlib.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace png_test {

using base::Bytes;

struct Png {
    std::uint32_t width = 5, height = 3;
    int colourType = 6; // 0 grey, 2 RGB, 3 palette, 4 grey+alpha, 6 RGBA
    int depth = 8;
    bool interlaced = false;
    // Sample c of pixel (x, y), within the depth (a palette index for type 3).
    std::function<unsigned(int x, int y, int c)> sample = [](int x, int y, int c) {
        return (x * 40 + y * 70 + c * 90) % 256;
    };
    std::vector<std::uint32_t> palette; // 0xRRGGBB
    Bytes trns; // the tRNS chunk's body, when not empty
};

inline int channels(int colourType)
{
    switch (colourType) {
    case 0:
    case 3: return 1;
    case 2: return 3;
    case 4: return 2;
    default: return 4;
    }
}

inline void chunk(Bytes& out, const char* type, const Bytes& body)
{
    base::ByteWriter w;
    const auto n = static_cast<std::uint32_t>(body.size());
    for (int s = 24; s >= 0; s -= 8)
        w.u8(static_cast<std::uint8_t>(n >> s));
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    w.bytes(typed);
    const auto crc = static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size())));
    for (int s = 24; s >= 0; s -= 8)
        w.u8(static_cast<std::uint8_t>(crc >> s));
    const Bytes bytes = w.take();
    out.insert(out.end(), bytes.begin(), bytes.end());
}

inline Bytes be32(std::uint32_t v)
{
    return {static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v)};
}

// Filter byte 0 and the packed samples of the given pixels of row y.
inline void packRow(const Png& p, int y, const std::vector<int>& xs, Bytes& out)
{
    out.push_back(0);
    const int n = channels(p.colourType);
    std::uint32_t acc = 0;
    int bits = 0;
    for (const int x : xs)
        for (int c = 0; c < n; ++c) {
            const unsigned v = p.sample(x, y, c);
            if (p.depth == 16) {
                out.push_back(static_cast<std::uint8_t>(v >> 8));
                out.push_back(static_cast<std::uint8_t>(v));
                continue;
            }
            acc = acc << p.depth | (v & ((1u << p.depth) - 1));
            bits += p.depth;
            if (bits == 8) {
                out.push_back(static_cast<std::uint8_t>(acc));
                acc = 0;
                bits = 0;
            }
        }
    if (bits > 0)
        out.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
}

// The uncompressed image data: every row, or the seven Adam7 passes.
inline Bytes scanlines(const Png& p)
{
    Bytes raw;
    const int w = static_cast<int>(p.width), h = static_cast<int>(p.height);
    if (!p.interlaced) {
        std::vector<int> xs(static_cast<std::size_t>(w));
        for (int x = 0; x < w; ++x)
            xs[static_cast<std::size_t>(x)] = x;
        for (int y = 0; y < h; ++y)
            packRow(p, y, xs, raw);
        return raw;
    }
    static const int start[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static const int step[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    for (int pass = 0; pass < 7; ++pass) {
        std::vector<int> xs;
        for (int x = start[pass][0]; x < w; x += step[pass][0])
            xs.push_back(x);
        if (xs.empty())
            continue;
        for (int y = start[pass][1]; y < h; y += step[pass][1])
            packRow(p, y, xs, raw);
    }
    return raw;
}

inline Bytes compress(const Bytes& raw)
{
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    Bytes out(size);
    ::compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6);
    out.resize(size);
    return out;
}

inline Bytes ihdr(const Png& p)
{
    Bytes b = be32(p.width);
    const Bytes h = be32(p.height);
    b.insert(b.end(), h.begin(), h.end());
    b.push_back(static_cast<std::uint8_t>(p.depth));
    b.push_back(static_cast<std::uint8_t>(p.colourType));
    b.push_back(0);
    b.push_back(0);
    b.push_back(p.interlaced ? 1 : 0);
    return b;
}

inline const Bytes kSignature = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

// The whole file; idatParts > 1 splits the image data over that many chunks.
inline Bytes pngFile(const Png& p, int idatParts = 1)
{
    Bytes out = kSignature;
    chunk(out, "IHDR", ihdr(p));
    if (!p.palette.empty()) {
        Bytes plte;
        for (const std::uint32_t c : p.palette)
            for (int s = 16; s >= 0; s -= 8)
                plte.push_back(static_cast<std::uint8_t>(c >> s));
        chunk(out, "PLTE", plte);
    }
    if (!p.trns.empty())
        chunk(out, "tRNS", p.trns);
    const Bytes data = compress(scanlines(p));
    const std::size_t part = (data.size() + idatParts - 1) / idatParts;
    for (std::size_t at = 0; at < data.size(); at += part)
        chunk(out, "IDAT",
              Bytes(data.begin() + static_cast<std::ptrdiff_t>(at),
                    data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), at + part))));
    chunk(out, "IEND", {});
    return out;
}

// Where the first chunk of this type starts (its length field), or npos.
inline std::size_t findChunk(const Bytes& file, const char* type)
{
    for (std::size_t at = 8; at + 8 <= file.size();) {
        const std::uint32_t n =
            static_cast<std::uint32_t>(file[at]) << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
        if (std::equal(type, type + 4, file.begin() + static_cast<std::ptrdiff_t>(at + 4)))
            return at;
        at += 12 + n;
    }
    return std::string::npos;
}

} // namespace png_test
