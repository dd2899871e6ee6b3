// PNG through libspng, from the whole buffer: every colour type and bit depth
// comes out as 8-bit RGBA (16-bit samples keep their high byte), with tRNS
// applied; no gamma or colour profile is applied, as for every other kind.
//
// libspng checks the chunk CRCs (an error in a critical chunk stops the
// decode, a damaged ancillary chunk is dropped) and keeps ancillary chunks
// within the chunk limits. The declared size goes through checkSize before
// any pixel is allocated, and libspng gets the same side limit.
//
// Rows are read one at a time. Without interlacing each row is final as it
// comes, so a picture being fitted goes through the area scaler row by row
// and is never held at its own size. An Adam7 picture arrives in seven
// passes over the whole picture and is decoded at full size.
//
// A file that breaks off or goes bad after some rows shows the rows read so
// far (the rest is transparent); one that yields no row is refused.
#include "cover/picture/area_scaler.h"
#include "cover/picture/decoders.h"

#include <spng.h>

#include <bit>
#include <memory>
#include <optional>
#include <vector>

namespace cover::picture::detail {
namespace {

Error fromSpng(int e)
{
    switch (e) {
    case SPNG_EMEM:
    case SPNG_EOVERFLOW:
    case SPNG_EUSER_WIDTH:
    case SPNG_EUSER_HEIGHT: return Error::TooLarge;
    // An ancillary chunk longer than any we keep, or more of them than we
    // keep: in a file of a few hundred bytes that is a damaged length, so
    // it is said in the library's words and not as a size.
    case SPNG_ECHUNK_LIMITS: return Error::Corrupt;
    case SPNG_ESIGNATURE:
    case SPNG_EWIDTH:
    case SPNG_EHEIGHT:
    case SPNG_EBIT_DEPTH:
    case SPNG_ECOLOR_TYPE:
    case SPNG_ECOMPRESSION_METHOD:
    case SPNG_EFILTER_METHOD:
    case SPNG_EINTERLACE_METHOD:
    case SPNG_EIHDR_SIZE:
    case SPNG_ENOIHDR:
    case SPNG_ENOPLTE: return Error::BadHeader;
    case SPNG_EOF:
    case SPNG_EIO:
    case SPNG_EIDAT_TOO_SHORT: return Error::Truncated;
    default: return Error::Corrupt;
    }
}

struct FreeContext {
    void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};

// RGBA bytes in place to 0xAARRGGBB words (bytes B G R A on little-endian
// machines, A R G B on big-endian ones).
void toArgb(std::uint32_t* p, std::size_t n)
{
    if constexpr (std::endian::native == std::endian::little) {
        // Read as words, RGBA bytes are 0xAABBGGRR: red and blue swap places.
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t v = p[i];
            p[i] = (v & 0xFF00FF00u) | (v >> 16 & 0xFFu) | (v & 0xFFu) << 16;
        }
    } else {
        for (std::size_t i = 0; i < n; ++i) {
            const auto* b = reinterpret_cast<const std::uint8_t*>(p + i);
            p[i] = argb(b[3], b[0], b[1], b[2]);
        }
    }
}

using Context = std::unique_ptr<spng_ctx, FreeContext>;

// A context over the bytes with our limits, its header read and checked:
// nothing made for the pixels yet. On failure, `refusal` says why.
Context openPng(base::ByteView bytes, const Limits& limits, spng_ihdr& ihdr, Refusal& refusal)
{
    Context ctx(spng_ctx_new(0));
    const auto refuse = [&](Error e, int library) {
        refusal.code = e;
        refusal.detail = library != 0 ? spng_strerror(library) : "";
        return Context();
    };
    if (!ctx)
        return refuse(Error::TooLarge, 0);
    const auto side = static_cast<std::uint32_t>(limits.maxSide);
    if (spng_set_crc_action(ctx.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD) != 0
        || spng_set_image_limits(ctx.get(), side, side) != 0
        || spng_set_chunk_limits(ctx.get(), limits.maxPngChunkBytes, limits.maxPngCacheBytes) != 0
        || spng_set_png_buffer(ctx.get(), bytes.data(), bytes.size()) != 0)
        return refuse(Error::Corrupt, 0);
    if (const int e = spng_get_ihdr(ctx.get(), &ihdr); e != 0)
        return refuse(bytes.size() < 33 ? Error::Truncated : fromSpng(e), e);
    if (const Error e = checkSize(ihdr.width, ihdr.height, limits); e != Error::None)
        return refuse(e, 0);
    std::size_t imageBytes = 0;
    if (spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &imageBytes) != 0
        || imageBytes != static_cast<std::size_t>(ihdr.width) * static_cast<std::size_t>(ihdr.height) * 4)
        return refuse(Error::TooLarge, 0);
    return ctx;
}

} // namespace

ProbeResult probePngAs(base::ByteView bytes, const Limits& limits, Kind kind)
{
    spng_ihdr ihdr{};
    Refusal refusal{kind, Error::None, {}};
    const Context ctx = openPng(bytes, limits, ihdr, refusal);
    if (!ctx)
        return ProbeResult{std::nullopt, std::move(refusal)};
    // The chunks before the first IDAT, as the decoder reads them before its
    // first row (PLTE, tRNS, and the ancillary chunks within their limits);
    // asking for the palette reads them and nothing more.
    spng_plte plte{};
    if (const int e = spng_get_plte(ctx.get(), &plte); e != 0 && e != SPNG_ECHUNKAVAIL)
        return refused(kind, fromSpng(e), spng_strerror(e));
    return probed(kind, ihdr.width, ihdr.height);
}

ProbeResult probePng(base::ByteView bytes, const Limits& limits)
{
    return probePngAs(bytes, limits, Kind::Png);
}

Result decodePngAs(base::ByteView bytes, const Options& options, Kind kind)
{
    spng_ihdr ihdr{};
    Refusal refusal;
    const Context owner = openPng(bytes, options.limits, ihdr, refusal);
    spng_ctx* ctx = owner.get();
    if (!ctx)
        return failure(refusal.code, std::move(refusal.detail));
    const int width = static_cast<int>(ihdr.width), height = static_cast<int>(ihdr.height);

    // Reads the chunks up to the first IDAT (PLTE, tRNS...).
    if (const int e = spng_decode_image(ctx, nullptr, 0, SPNG_FMT_RGBA8, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
        e != 0)
        return failure(fromSpng(e), spng_strerror(e));

    const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
    const bool fitting = !interlaced && options.fitWidth > 0 && options.fitHeight > 0;
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    Frame frame;
    std::optional<AreaScaler> scaler;
    std::vector<std::uint32_t> row;
    if (fitting) {
        scaler.emplace(width, height, options.fitWidth, options.fitHeight);
        row.resize(static_cast<std::size_t>(width));
    } else {
        frame.width = width;
        frame.height = height;
        frame.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    }

    int rows = 0; // rows (or pass rows) decoded
    int error = 0;
    for (;;) {
        spng_row_info info{};
        if ((error = spng_get_row_info(ctx, &info)) != 0)
            break;
        std::uint32_t* out =
            fitting ? row.data() : frame.pixels.data() + static_cast<std::size_t>(info.row_num) * width;
        error = spng_decode_row(ctx, out, rowBytes);
        if (error != 0 && error != SPNG_EOI)
            break;
        ++rows;
        if (!interlaced) {
            toArgb(out, static_cast<std::size_t>(width));
            if (fitting)
                scaler->push(out);
        }
        if (error == SPNG_EOI) {
            error = 0;
            break;
        }
    }
    if (rows == 0)
        return failure(error == SPNG_EOI ? Error::Corrupt : fromSpng(error), spng_strerror(error));
    // Pass rows land spread over the picture; every byte is turned at the end.
    if (interlaced)
        toArgb(frame.pixels.data(), frame.pixels.size());
    if (fitting) {
        scaler->endTransparent(); // a file cut short: as the whole picture's transparent rest
        frame = scaler->take();
    }

    Picture picture;
    picture.kind = kind;
    picture.width = width;
    picture.height = height;
    picture.frames.push_back(std::move(frame));
    return Result{std::move(picture), Error::None, Kind::None, {}};
}

Result decodePng(base::ByteView bytes, const Options& options)
{
    return decodePngAs(bytes, options, Kind::Png);
}

} // namespace cover::picture::detail
