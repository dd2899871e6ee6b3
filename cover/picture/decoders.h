// The decoders behind picture::decode, one per kind, and the pieces they
// share. Each takes the whole file; decode() has only checked the first bytes,
// so every decoder checks its own signature fields again where it reads them.
// The fuzz targets call these directly.
#pragma once

#include "cover/picture/picture.h"
#include "cover/picture/probe.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>

namespace cover::picture::detail {

Result decodeBmp(base::ByteView bytes, const Options& options);
Result decodeJpeg(base::ByteView bytes, const Options& options);
Result decodeIcon(base::ByteView bytes, const Options& options); // icons and cursors
Result decodeGif(base::ByteView bytes, const Options& options);
Result decodePcx(base::ByteView bytes, const Options& options); // both PCX kinds
Result decodePng(base::ByteView bytes, const Options& options);
Result decodeWebp(base::ByteView bytes, const Options& options); // still or animated
// A PNG inside another file (an icon entry): the picture is of `kind`.
Result decodePngAs(base::ByteView bytes, const Options& options, Kind kind);
// JPEG as it was read before the whole file went to libjpeg at once: in
// blocks of `blockBytes`. The same pixels, more slowly; for comparisons.
Result decodeJpegInBlocks(base::ByteView bytes, const Options& options, std::size_t blockBytes);

// The header probes behind picture::probe, one per decoder, each beside
// the decoder whose checks before the first pixel it repeats.
ProbeResult probeBmp(base::ByteView bytes, const Limits& limits);
ProbeResult probeJpeg(base::ByteView bytes, const Limits& limits);
ProbeResult probeIcon(base::ByteView bytes, const Limits& limits);
ProbeResult probeGif(base::ByteView bytes, const Limits& limits);
ProbeResult probePcx(base::ByteView bytes, const Limits& limits);
ProbeResult probePng(base::ByteView bytes, const Limits& limits);
ProbeResult probePngAs(base::ByteView bytes, const Limits& limits, Kind kind);
ProbeResult probeWebp(base::ByteView bytes, const Limits& limits);

inline ProbeResult probed(Kind kind, std::int64_t width, std::int64_t height, int frames = 1)
{
    return ProbeResult{Probe{kind, static_cast<int>(width), static_cast<int>(height), frames}, {}};
}
inline ProbeResult refused(Kind kind, Error error, std::string detail = {})
{
    return ProbeResult{std::nullopt, Refusal{kind, error, std::move(detail)}};
}

inline Result failure(Error error, std::string detail = {})
{
    return Result{std::nullopt, error, Kind::None, std::move(detail)};
}

// Width and height as declared (possibly negative or zero): BadHeader for a
// zero side, TooLarge beyond the limits, Error::None when a frame may be made.
Error checkSize(std::int64_t width, std::int64_t height, const Limits& limits);

inline std::uint16_t le16(const std::uint8_t* p)
{
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
inline std::uint32_t le32(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8
        | static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

inline constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
inline std::uint32_t argb(unsigned a, unsigned r, unsigned g, unsigned b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// The device-independent bitmap inside a BMP file and inside an icon entry: an
// information header whose size field comes first, then a palette, then rows
// bottom-up (top-down when the height is negative), each padded to 4 bytes.
struct DibHeader {
    std::uint32_t headerSize = 0;
    std::int64_t width = 0; // as stored, may be negative
    std::int64_t height = 0;
    int bitCount = 0;
    std::uint32_t compression = 0;
    std::uint32_t coloursUsed = 0;
    bool core = false; // 12-byte header: 16-bit sizes, 3-byte palette entries
};

// Reads the header at the start of `dib`: BadHeader for a size that no known
// header has, Truncated when the header runs past the bytes.
Error readDibHeader(base::ByteView dib, DibHeader& out);
// Unsupported unless uncompressed with 1, 4, 8, 24 or 32 bits per pixel.
Error checkDibFormat(const DibHeader& header);
// Palette entries the bitmap uses: colours-used, or 2^bits when that is 0,
// never more than 2^bits; 0 for direct colour.
std::size_t dibPaletteEntries(const DibHeader& header);
inline std::size_t dibPaletteEntrySize(const DibHeader& header)
{
    return header.core ? 3 : 4;
}
// Bytes one stored row takes, padding included (bits per row rounded up to 32).
inline std::uint64_t dibStride(std::uint64_t width, int bitCount)
{
    return (width * bitCount + 31) / 32 * 4;
}

// Fills `frame` (already sized width x rows) from the stored rows at `pixels`.
// locateDibPixels has checked that every row lies inside the bytes. Indices beyond
// the palette give opaque black; the fourth byte of a 32-bit pixel is returned
// in `alphaSeen` (OR of all of them) and stored as the alpha of each pixel.
struct DibPixels {
    const std::uint8_t* palette = nullptr;
    std::size_t paletteEntries = 0;
    std::size_t paletteEntrySize = 4;
    const std::uint8_t* rows = nullptr;
    std::uint64_t stride = 0;
    int bitCount = 0;
    bool topDown = false;
};
void readDibRows(const DibPixels& in, Frame& frame, std::uint8_t& alphaSeen);

// Where a bitmap's palette (at paletteStart) and rows (at rowsStart) lie in
// `bytes` for a picture of width x height, both at least 1. BadHeader when
// the rows would start inside the palette, Truncated unless the palette and
// every row lie inside the bytes; only the last row's padding may be missing.
Error locateDibPixels(base::ByteView bytes, const DibHeader& header, std::uint64_t paletteStart,
                      std::uint64_t rowsStart, std::uint64_t width, std::uint64_t height, DibPixels& out);

} // namespace cover::picture::detail
