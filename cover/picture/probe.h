// What a picture is, from its headers alone: kind, natural size and the
// number of frames, without decoding a pixel. A server admits or refuses
// an upload with it before any pixel memory is spent; the cost depends on
// the file's length, never on its pixel count, and no pixel buffer is made.
//
// A probe refuses no picture that decode() would show: it makes the checks
// a decoder makes before its first pixel (signature, header fields, the
// size limits, a GIF's screen against its bytes), and no more. What it lets
// through may still fail to decode later (damaged coded data).
#pragma once

#include "base/bytes.h"
#include "cover/picture/picture.h"
#include "cover/picture/refusal.h"

#include <optional>

namespace cover::picture {

struct Probe {
    Kind kind = Kind::None;
    // The natural size, upright (a JPEG's after its EXIF orientation), as
    // decode() gives it in Picture::width/height; for a GIF or animated WebP
    // the screen (canvas); for an icon the entry shown by default.
    int width = 0;
    int height = 0;
    // Frames the container holds (image descriptors of a GIF, ANMF chunks of
    // an animated WebP), counted without decoding them; 1 for still kinds.
    int frames = 0;
};

struct ProbeResult {
    std::optional<Probe> probe;
    Refusal refusal; // code None when probe is set

    explicit operator bool() const { return probe.has_value(); }
};

ProbeResult probe(base::ByteView bytes, const Limits& limits = {});

} // namespace cover::picture
