/*
 * Sends a probe to the header-only prober for the kind the first bytes name; icons and cursors
 * share one prober, as do both PCX variants. A memory failure inside any prober becomes TooLarge,
 * like a failed decode.
 */
#include "cover/picture/probe.h"

#include "cover/picture/decoders.h"

#include <new>
#include <stdexcept>

namespace cover::picture {

ProbeResult probe(base::ByteView bytes, const Limits& limits)
{
    const Kind kind = recognise(bytes);
    try {
        switch (kind) {
        case Kind::None: return detail::refused(Kind::None, Error::Unrecognised);
        case Kind::Bmp: return detail::probeBmp(bytes, limits);
        case Kind::Jpeg: return detail::probeJpeg(bytes, limits);
        case Kind::Icon:
        case Kind::Cursor: return detail::probeIcon(bytes, limits);
        case Kind::Gif: return detail::probeGif(bytes, limits);
        case Kind::Pcx256:
        case Kind::PcxMono: return detail::probePcx(bytes, limits);
        case Kind::Png: return detail::probePng(bytes, limits);
        case Kind::Webp: return detail::probeWebp(bytes, limits);
        }
    } catch (const std::bad_alloc&) {
        // The libraries' header state is small; failing to get it is as
        // for a decode.
    }
    // Reached after a std::bad_alloc, since every listed kind returns from the switch; the refusal
    // keeps the kind the first bytes showed.
    return detail::refused(kind, Error::TooLarge);
}

} // namespace cover::picture
