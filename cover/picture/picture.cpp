/*
 * The kind of a picture is recognised from its first bytes, and the bytes are sent to that kind's
 * decoder. A single-frame result is then fitted to the requested size if the decoder did not fit
 * it. decode turns any failed memory request into a TooLarge refusal. Every failed result carries
 * the recognised kind, so the caller can name what was tried. checkSize is the shared size limit,
 * applied to the fit size here and to declared sizes in the decoders.
 */
#include "cover/picture/picture.h"

#include "cover/picture/decoders.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace cover::picture {

Kind recognise(base::ByteView b)
{
    // The tests read at most six bytes, apart from PNG and WebP, which check for their own longer
    // length.
    if (b.size() < 6)
        return Kind::None;
    // word(i) is the i-th little-endian 16-bit field. An icon or cursor starts with 0, then type 1
    // or 2, then a nonzero count.
    const auto word = [&](std::size_t i) { return detail::le16(b.data() + 2 * i); };
    if (b[0] == 'B' && b[1] == 'M')
        return Kind::Bmp;
    if (b[0] == 0xFF && b[1] == 0xD8)
        return Kind::Jpeg;
    if (word(0) == 0 && word(1) == 1 && word(2) > 0)
        return Kind::Icon;
    if (word(0) == 0 && word(1) == 2 && word(2) > 0)
        return Kind::Cursor;
    if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8' && (b[4] == '7' || b[4] == '9') && b[5] == 'a')
        return Kind::Gif;
    // A 256-colour PCX has maker 0x0A, version 5 or lower, run-length encoding and 8 bits per
    // pixel. A monochrome one is recognised only with version 3 and 1 bit.
    if (b[0] == 0x0A && b[1] <= 5 && b[2] == 0x01 && b[3] == 0x08)
        return Kind::Pcx256;
    if (b[0] == 0x0A && b[1] == 0x03 && b[2] == 0x01 && b[3] == 0x01)
        return Kind::PcxMono;
    // The kinds added later come after all of the above, so no file changes
    // kind: their signatures are longer than six bytes.
    static constexpr std::uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (b.size() >= 8 && std::equal(kPng, kPng + 8, b.begin()))
        return Kind::Png;
    // Bytes 4 to 7, the RIFF size, are not looked at.
    if (b.size() >= 12 && std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WEBP", 4) == 0)
        return Kind::Webp;
    return Kind::None;
}

const char* toString(Kind kind)
{
    switch (kind) {
    case Kind::None: return "none";
    case Kind::Bmp: return "BMP";
    case Kind::Jpeg: return "JPEG";
    case Kind::Icon: return "icon";
    case Kind::Cursor: return "cursor";
    case Kind::Gif: return "GIF";
    case Kind::Pcx256: return "PCX 256 colours";
    case Kind::PcxMono: return "PCX monochrome";
    case Kind::Png: return "PNG";
    case Kind::Webp: return "WebP";
    }
    // Reached only for a value outside the enumeration.
    return "?";
}

const char* toString(Error error)
{
    switch (error) {
    case Error::None: return "none";
    case Error::Unrecognised: return "unrecognised";
    case Error::BadHeader: return "bad header";
    case Error::Unsupported: return "unsupported";
    case Error::Truncated: return "truncated";
    case Error::TooLarge: return "too large";
    case Error::Corrupt: return "corrupt";
    case Error::FileMissing: return "no such file";
    case Error::FileNotRegular: return "not a regular file";
    case Error::FileEmpty: return "empty file";
    case Error::FileTooLarge: return "file too large";
    case Error::FileUnreadable: return "unreadable file";
    }
    return "?";
}

namespace {

Result decodeKind(base::ByteView bytes, const Options& options)
{
    // Icons and cursors share one decoder, and so do both PCX kinds.
    switch (recognise(bytes)) {
    case Kind::None: return detail::failure(Error::Unrecognised);
    case Kind::Bmp: return detail::decodeBmp(bytes, options);
    case Kind::Jpeg: return detail::decodeJpeg(bytes, options);
    case Kind::Icon:
    case Kind::Cursor: return detail::decodeIcon(bytes, options);
    case Kind::Gif: return detail::decodeGif(bytes, options);
    case Kind::Pcx256:
    case Kind::PcxMono: return detail::decodePcx(bytes, options);
    case Kind::Png: return detail::decodePng(bytes, options);
    case Kind::Webp: return detail::decodeWebp(bytes, options);
    }
    return detail::failure(Error::Unrecognised);
}

} // namespace

Result decode(base::ByteView bytes, const Options& options)
{
    try {
        // A fit request with only one positive side is refused. For fitWidth 100 and fitHeight 0,
        // checkSize returns BadHeader for the zero side, and that becomes TooLarge.
        if ((options.fitWidth > 0 || options.fitHeight > 0)
            && detail::checkSize(options.fitWidth, options.fitHeight, options.limits) != Error::None)
            return detail::failure(Error::TooLarge);
        Result result = decodeKind(bytes, options);
        // A decoder's failure may leave kind unset, so it is filled in from the signature.
        if (!result.picture)
            result.kind = recognise(bytes);
        // Most decoders fit as they go; any other one frame is fitted here.
        if (result.picture && options.fitWidth > 0 && options.fitHeight > 0 && result.picture->frames.size() == 1) {
            Frame& frame = result.picture->frames.front();
            if (frame.width != options.fitWidth || frame.height != options.fitHeight)
                frame = scaleArea(frame, options.fitWidth, options.fitHeight);
        }
        return result;
    } catch (const std::bad_alloc&) {
        // A memory request that fails is no picture, like any other failure.
    } catch (const std::length_error&) {
    }
    Result refused = detail::failure(Error::TooLarge);
    refused.kind = recognise(bytes);
    return refused;
}

namespace detail {

// A zero side is a bad header rather than too large. A width of -300 is checked as 300.
Error checkSize(std::int64_t width, std::int64_t height, const Limits& limits)
{
    // Declared sizes may be negative (BMP rows stored top-down); the absolute
    // value is the size. 64-bit arithmetic: a side is at most 32 bits wide.
    const std::int64_t w = width < 0 ? -width : width;
    const std::int64_t h = height < 0 ? -height : height;
    if (w == 0 || h == 0)
        return Error::BadHeader;
    if (w > limits.maxSide || h > limits.maxSide)
        return Error::TooLarge;
    // For 4000 by 3000, the product 12,000,000 is compared with maxPixels. The sides have already
    // passed maxSide here.
    if (static_cast<std::uint64_t>(w) * static_cast<std::uint64_t>(h) > limits.maxPixels)
        return Error::TooLarge;
    return Error::None;
}

} // namespace detail
} // namespace cover::picture
