// Shared by the picture fuzz targets: runs one decoder over the input and
// checks what comes back, then scales the picture both ways.
//
// Limits are lowered (16K pixels, 1 MiB of animation frames, 16 MiB for
// libjpeg, 64 KiB for a PNG chunk) so that each run stays fast; the checks
// against them are the same code as with the real limits. The last input byte picks the options: play
// animation on or off, an icon entry size, a DCT-scaled JPEG size, and a
// size to fit one frame to.
#pragma once

#include "cover/picture/decoders.h"
#include "cover/picture/picture.h"
#include "cover/picture/probe.h"
#include "cover/picture/refusal.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace picture_fuzz {

using Decoder = cover::picture::Result (*)(base::ByteView, const cover::picture::Options&);

inline void require(bool ok)
{
    if (!ok)
        std::abort();
}

inline bool frameIsWhole(const cover::picture::Frame& f)
{
    return f.width > 0 && f.height > 0
        && f.pixels.size() == static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height);
}

// wholeDecode: the decoder is cover::picture::decode, which fits one frame of any
// kind; of the others, JPEG, BMP and PCX fit as they decode, PNG does
// unless interlaced, and the rest ignore the size.
inline int run(const std::uint8_t* data, std::size_t size, Decoder decoder, bool wholeDecode = false)
{
    const base::ByteView bytes(data, size);
    const std::uint8_t knob = size > 0 ? data[size - 1] : 0;

    cover::picture::Options options;
    options.limits.maxPixels = 1u << 14;
    options.limits.maxFrameBytes = 1u << 20;
    options.limits.maxJpegMemory = 16l << 20;
    options.limits.maxPngChunkBytes = 1u << 16;
    options.limits.maxPngCacheBytes = 1u << 17;
    options.allFrames = (knob & 1) == 0;
    if (knob & 4)
        options.iconSize = knob & 8 ? 16 : 32;
    if (knob & 2) {
        options.minWidth = knob >> 3;
        options.minHeight = knob >> 4;
    }
    if ((knob & 0x30) == 0x30) {
        options.fitWidth = 1 + knob % 23;
        options.fitHeight = 1 + knob % 19;
    }
    const cover::picture::Result result = decoder(bytes, options);
    // The header probe, over the whole decode: it refuses nothing the
    // decode shows, and says the same kind and natural size.
    if (wholeDecode) {
        const cover::picture::ProbeResult probed = cover::picture::probe(bytes, options.limits);
        require(probed.probe.has_value() != static_cast<bool>(probed.refusal));
        if (result.picture && options.iconSize == 0) {
            require(probed.probe.has_value());
            require(probed.probe->kind == result.picture->kind);
            require(probed.probe->width == result.picture->width && probed.probe->height == result.picture->height);
            require(probed.probe->frames >= 1);
            if (result.picture->kind == cover::picture::Kind::Gif)
                require(probed.probe->frames >= static_cast<int>(result.picture->frames.size()));
        }
        if (!result.picture)
            require(cover::picture::refusalOf(result).kind == cover::picture::recognise(bytes));
    }
    if (!result.picture) {
        require(result.error != cover::picture::Error::None);
        return 0;
    }
    const cover::picture::Picture& p = *result.picture;
    require(result.error == cover::picture::Error::None);
    require(!p.frames.empty());
    require(p.width > 0 && p.height > 0);
    require(static_cast<std::uint64_t>(p.width) * static_cast<std::uint64_t>(p.height) <= options.limits.maxPixels);
    const bool fitted = options.fitWidth > 0 && p.frames.size() == 1
        && (wholeDecode || p.kind == cover::picture::Kind::Jpeg || p.kind == cover::picture::Kind::Bmp
            || p.kind == cover::picture::Kind::Pcx256 || p.kind == cover::picture::Kind::PcxMono);
    // A PNG (also an icon's PNG entry) fits as it decodes unless interlaced;
    // a WebP when it shrinks.
    const bool mayFit = options.fitWidth > 0 && p.frames.size() == 1;
    for (const cover::picture::Frame& f : p.frames) {
        require(frameIsWhole(f));
        const bool fitSize = f.width == options.fitWidth && f.height == options.fitHeight;
        if (fitted)
            require(fitSize);
        else if (p.kind != cover::picture::Kind::Jpeg) // a JPEG frame may be DCT-scaled
            require((f.width == p.width && f.height == p.height) || (mayFit && fitSize));
    }
    if (p.kind == cover::picture::Kind::Gif || p.kind == cover::picture::Kind::Webp) {
        require(static_cast<int>(p.frames.size()) <= options.limits.maxFrames);
        require(options.allFrames || p.frames.size() == 1);
    } else {
        require(p.frames.size() == 1);
    }
    for (const cover::picture::Frame& f : p.frames)
        require(f.delayMs >= 0);

    // A BMP, PCX or PNG fitted row by row is the whole picture scaled, to
    // the bit, and so is a GIF's first frame painted band by band (a WebP
    // shrunk by libwebp rounds its own way).
    const bool exactFit = p.kind == cover::picture::Kind::Bmp || p.kind == cover::picture::Kind::Pcx256
        || p.kind == cover::picture::Kind::PcxMono || p.kind == cover::picture::Kind::Png
        || (p.kind == cover::picture::Kind::Gif && !options.allFrames);
    const cover::picture::Frame& only = p.frames.front();
    if (mayFit && exactFit && only.width == options.fitWidth && only.height == options.fitHeight) {
        cover::picture::Options whole = options;
        whole.fitWidth = whole.fitHeight = 0;
        const cover::picture::Result full = decoder(bytes, whole);
        require(full.picture.has_value());
        const cover::picture::Frame scaled =
            cover::picture::scaleArea(full.picture->frames.front(), options.fitWidth, options.fitHeight);
        require(scaled.pixels == p.frames.front().pixels);
    }

    // Scaling passes over every source pixel: only small frames, to keep
    // the runs fast (the decoders are what is fuzzed here).
    const cover::picture::Frame& first = p.frames.front();
    if (first.pixels.size() > 4096)
        return 0;
    const int w = 1 + knob % 37, h = 1 + knob / 7;
    const cover::picture::Frame area = cover::picture::scaleArea(first, w, h);
    const cover::picture::Frame drop = cover::picture::scaleDrop(first, h, w);
    require(area.width == w && area.height == h && frameIsWhole(area));
    require(drop.width == h && drop.height == w && frameIsWhole(drop));
    return 0;
}

} // namespace picture_fuzz
