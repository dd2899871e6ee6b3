// Picture decoding for the picture box, without any toolkit: bytes in, a
// picture or a named error out. No I/O, no globals; every decoder checks each
// field against the bytes that follow before it allocates or reads.
//
// Kinds, told apart by their first bytes only (a file's name plays no part),
// tested in this order:
//   BMP     "BM" file header, uncompressed 1/4/8/24/32 bits per pixel
//   JPEG    FF D8, through libjpeg (version-6 interface); an EXIF orientation
//           is applied, so the picture comes out upright
//   icon    words 0, 1, n>0; cursor: words 0, 2, n>0 (one entry is shown; a
//           PNG entry goes through the PNG decoder)
//   GIF     "GIF87a" / "GIF89a", every frame composited onto the screen; a
//           file whose frames decode to no pixel at all is no picture
//   PCX     0A v<=5 01 08 (256 colours); 0A 03 01 01 (monochrome)
//   PNG     89 "PNG" 0D 0A 1A 0A, through libspng: every colour type and
//           depth, tRNS, Adam7; CRCs checked
//   WebP    "RIFF" size "WEBP", through libwebp: lossy, lossless, alpha; an
//           animation is composited frame by frame onto its canvas, like a GIF
//
// Limits (a picture beyond them, or one whose declared size its bytes could
// never fill, is Error::TooLarge, the same as a memory request that fails):
//   - at most kMaxSide pixels a side and kMaxPixels pixels in all;
//   - a GIF or animated WebP keeps at most kMaxFrames frames and
//     kMaxFrameBytes of frame pixels in all; frames beyond that are dropped
//     and the animation ends earlier;
//   - a GIF's logical screen, or an animated WebP's canvas, may not exceed
//     what its bytes could paint (kGifPixelsPerByte per byte of file, or
//     kGifScreenFloor pixels);
//   - PNG: kMaxPngChunkBytes for one ancillary chunk and kMaxPngCacheBytes
//     for all of them;
//   - a progressive JPEG with more than kMaxJpegScans scans is refused, and
//     libjpeg itself may hold at most kMaxJpegMemory bytes.
#pragma once

#include "base/bytes.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cover::picture {

inline constexpr int kMaxSide = 65536;
inline constexpr std::uint64_t kMaxPixels = 64ull * 1024 * 1024;
inline constexpr int kMaxFrames = 1024;
inline constexpr std::uint64_t kMaxFrameBytes = 256ull * 1024 * 1024;
inline constexpr std::uint64_t kGifPixelsPerByte = 4096;
inline constexpr std::uint64_t kGifScreenFloor = 1024 * 1024;
inline constexpr int kMaxJpegScans = 100;
inline constexpr long kMaxJpegMemory = 768l * 1024 * 1024;
inline constexpr std::size_t kMaxPngChunkBytes = 16u * 1024 * 1024;
inline constexpr std::size_t kMaxPngCacheBytes = 32u * 1024 * 1024;

enum class Kind { None, Bmp, Jpeg, Icon, Cursor, Gif, Pcx256, PcxMono, Png, Webp };

// The kind by the first bytes, tested in a fixed order; fewer than six
// bytes, or none of the patterns, is Kind::None.
Kind recognise(base::ByteView bytes);
const char* toString(Kind kind);

enum class Error {
    None,
    Unrecognised, // no kind by the first bytes
    BadHeader, // a header field out of range (zero size, offset inside the headers...)
    Unsupported, // a variant this system does not show (compression, depth, planes)
    Truncated, // the bytes end before the picture does
    TooLarge, // beyond the limits above, or absurd for the bytes given
    Corrupt, // coded data that makes no sense
    // Why a file gave no bytes to decode; decoders never return these.
    FileMissing, // no such file
    FileNotRegular, // a named pipe, a device, a directory: not read at all
    FileEmpty, // a regular file of no bytes
    FileTooLarge, // longer than a picture file is ever read
    FileUnreadable, // no permission, a read error, another program writing it
};
const char* toString(Error error);

// One picture to show: 0xAARRGGBB, not premultiplied, row-major, top row first.
struct Frame {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    int delayMs = 0; // how long a frame of an animation stays; 0 for still pictures
};

struct Picture {
    Kind kind = Kind::None;
    int width = 0; // natural size from the file (a JPEG's after its EXIF orientation)
    int height = 0;
    // GIF and animated WebP: every frame already composited onto the full
    // logical screen (canvas), with the previous frame's disposal applied;
    // other kinds: exactly one frame.
    std::vector<Frame> frames;
};

// The limits above, as values, so tests and fuzz runs can lower them.
struct Limits {
    int maxSide = kMaxSide;
    std::uint64_t maxPixels = kMaxPixels;
    int maxFrames = kMaxFrames;
    std::uint64_t maxFrameBytes = kMaxFrameBytes;
    int maxJpegScans = kMaxJpegScans;
    long maxJpegMemory = kMaxJpegMemory;
    std::size_t maxPngChunkBytes = kMaxPngChunkBytes;
    std::size_t maxPngCacheBytes = kMaxPngCacheBytes;
};

struct Options {
    // false: a GIF or animated WebP yields its first frame only (play
    // animation off; a cover). Fitted too, that frame is made without the
    // whole screen (canvas) ever existing at its own size.
    bool allFrames = true;
    // JPEG may decode at a reduced DCT scale (1/8, 1/4 or 1/2) as long as the frame stays
    // at least this size; 0 means full size. Picture::width/height stay natural.
    int minWidth = 0;
    int minHeight = 0;
    // Both above 0: a picture of one frame comes out area-averaged (as
    // scaleArea) to exactly this size, for a destination that size. A JPEG,
    // a BMP, a PCX and a PNG that is not interlaced are scaled row by row as
    // they are decoded, and a still WebP made smaller by libwebp as it
    // decodes, without a frame of their own size. Pictures of several frames
    // (animations) keep their size.
    int fitWidth = 0;
    int fitHeight = 0;
    // Icons and cursors: 0 shows the entry the picture box shows; a size in
    // pixels shows the entry of that width with the most bits per pixel (the
    // first of equals), or that same usual entry when none has that width.
    int iconSize = 0;
    Limits limits;
};

struct Result {
    std::optional<Picture> picture;
    Error error = Error::None;
    // With an error: what the first bytes said (set by decode()), and the
    // decoding library's own reason where it gave one.
    Kind kind = Kind::None;
    std::string detail;
};

Result decode(base::ByteView bytes, const Options& options = {});

// Area-averaging ("halftone") resample: every destination pixel is the mean of
// the source pixels under its footprint, weighted by the part of each that it
// covers. Transparent pixels do not bleed their colour into the result.
Frame scaleArea(const Frame& src, int width, int height);
// Plain stretch that drops or repeats whole rows and columns (nearest pixel).
Frame scaleDrop(const Frame& src, int width, int height);

} // namespace cover::picture
