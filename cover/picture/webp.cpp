// WebP through libwebp: lossy (VP8), lossless (VP8L), with or without alpha,
// plain or in the extended (VP8X) container; animations through libwebpdemux.
//
// A still picture is decoded straight into the frame, as 0xAARRGGBB words
// (no pass of ours over the pixels); a file that ends early goes through the
// incremental decoder, which shows the rows it had. Fitted to
// a smaller size, it is scaled by libwebp as it decodes, an area average
// like ours (colour weighted by alpha), so the picture is never held at its
// own size; fitted to a larger size, it is scaled afterwards like the other
// kinds.
//
// An animation is composited by libwebpdemux onto its canvas, frame by
// frame, blending and disposal applied, and each canvas is kept as a frame
// that stays for its duration, like a GIF's: a stored 0 stays 50 ms, and the
// GIF limits on frames, frame memory and canvas size hold.
#include "cover/picture/area_scaler.h"
#include "cover/picture/decoders.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

namespace cover::picture::detail {
namespace {

// 0xAARRGGBB words, not premultiplied.
constexpr WEBP_CSP_MODE kMode = std::endian::native == std::endian::little ? MODE_BGRA : MODE_ARGB;

Error fromStatus(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY: return Error::TooLarge;
    case VP8_STATUS_UNSUPPORTED_FEATURE: return Error::Unsupported;
    case VP8_STATUS_NOT_ENOUGH_DATA:
    case VP8_STATUS_SUSPENDED: return Error::Truncated;
    case VP8_STATUS_INVALID_PARAM: return Error::BadHeader;
    default: return Error::Corrupt;
    }
}

// libwebp's status in words, for the detail of a refusal.
const char* statusText(VP8StatusCode status)
{
    switch (status) {
    case VP8_STATUS_OK: return "";
    case VP8_STATUS_OUT_OF_MEMORY: return "out of memory";
    case VP8_STATUS_INVALID_PARAM: return "invalid parameter";
    case VP8_STATUS_BITSTREAM_ERROR: return "bitstream error";
    case VP8_STATUS_UNSUPPORTED_FEATURE: return "unsupported feature";
    case VP8_STATUS_SUSPENDED: return "suspended";
    case VP8_STATUS_USER_ABORT: return "user abort";
    case VP8_STATUS_NOT_ENOUGH_DATA: return "not enough data";
    }
    return "";
}

Result still(base::ByteView bytes, const WebPBitstreamFeatures& features, const Options& options)
{
    // Already the size wanted, it is decoded plainly: libwebp's scaler
    // would still run over it, and it fringes colour edges.
    const bool shrink = options.fitWidth > 0 && options.fitHeight > 0 && options.fitWidth <= features.width
        && options.fitHeight <= features.height
        && (options.fitWidth != features.width || options.fitHeight != features.height);
    Frame frame;
    frame.width = shrink ? options.fitWidth : features.width;
    frame.height = shrink ? options.fitHeight : features.height;
    frame.pixels.resize(static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height));

    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return failure(Error::Corrupt);
    config.output.colorspace = kMode;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = reinterpret_cast<std::uint8_t*>(frame.pixels.data());
    config.output.u.RGBA.stride = frame.width * 4;
    config.output.u.RGBA.size = frame.pixels.size() * 4;
    if (shrink) {
        config.options.use_scaling = 1;
        config.options.scaled_width = frame.width;
        config.options.scaled_height = frame.height;
    }
    VP8StatusCode status = WebPDecode(bytes.data(), bytes.size(), &config);
    if (status == VP8_STATUS_NOT_ENOUGH_DATA) {
        // Cut short: the incremental decoder keeps the rows it could make
        // (the rest stays transparent); the plain one, a little faster on a
        // whole file, keeps none.
        std::fill(frame.pixels.begin(), frame.pixels.end(), 0u);
        WebPIDecoder* idec = WebPIDecode(nullptr, 0, &config);
        if (!idec)
            return failure(Error::TooLarge);
        const std::unique_ptr<WebPIDecoder, void (*)(WebPIDecoder*)> owner(idec, WebPIDelete);
        status = WebPIUpdate(idec, bytes.data(), bytes.size());
        int rows = 0;
        if (status == VP8_STATUS_SUSPENDED && WebPIDecGetRGB(idec, &rows, nullptr, nullptr, nullptr) && rows > 0)
            status = VP8_STATUS_OK;
    }
    if (status != VP8_STATUS_OK)
        return failure(fromStatus(status), statusText(status));

    Picture picture;
    picture.kind = Kind::Webp;
    picture.width = features.width;
    picture.height = features.height;
    picture.frames.push_back(std::move(frame));
    return Result{std::move(picture), Error::None, Kind::None, {}};
}

// An animation's canvas against the limits, before anything is made for it.
Error checkCanvas(base::ByteView bytes, const WebPBitstreamFeatures& features, const Limits& limits)
{
    const std::uint64_t canvasPixels =
        static_cast<std::uint64_t>(features.width) * static_cast<std::uint64_t>(features.height);
    // A frame may be a single pixel on a vast canvas: as for a GIF's screen.
    if (canvasPixels > std::max(kGifScreenFloor, kGifPixelsPerByte * bytes.size()))
        return Error::TooLarge;
    if (canvasPixels * 4 > limits.maxFrameBytes || limits.maxFrames < 1)
        return Error::TooLarge;
    return Error::None;
}

Result animation(base::ByteView bytes, const WebPBitstreamFeatures& features, const Options& options)
{
    if (const Error e = checkCanvas(bytes, features, options.limits); e != Error::None)
        return failure(e);
    const std::uint64_t canvasPixels =
        static_cast<std::uint64_t>(features.width) * static_cast<std::uint64_t>(features.height);
    const std::uint64_t frameBytes = canvasPixels * 4;

    WebPAnimDecoderOptions decoderOptions;
    if (!WebPAnimDecoderOptionsInit(&decoderOptions))
        return failure(Error::Corrupt);
    decoderOptions.color_mode = kMode;
    decoderOptions.use_threads = 0;
    const WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &decoderOptions);
    if (!decoder)
        return failure(Error::Corrupt);
    const std::unique_ptr<WebPAnimDecoder, void (*)(WebPAnimDecoder*)> owner(decoder, WebPAnimDecoderDelete);
    WebPAnimInfo info;
    if (!WebPAnimDecoderGetInfo(decoder, &info) || static_cast<int>(info.canvas_width) != features.width
        || static_cast<int>(info.canvas_height) != features.height)
        return failure(Error::Corrupt);

    Picture picture;
    picture.kind = Kind::Webp;
    picture.width = features.width;
    picture.height = features.height;
    std::uint64_t kept = 0;
    int previous = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        if (static_cast<int>(picture.frames.size()) >= options.limits.maxFrames
            || kept + frameBytes > options.limits.maxFrameBytes)
            break; // the animation ends earlier
        std::uint8_t* canvas = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder, &canvas, &timestamp))
            break; // a bad frame ends the animation; the frames before it stay
        Frame frame;
        frame.width = features.width;
        frame.height = features.height;
        frame.pixels.resize(static_cast<std::size_t>(canvasPixels));
        std::memcpy(frame.pixels.data(), canvas, static_cast<std::size_t>(frameBytes));
        // Timestamps are when each frame ends.
        const int duration = timestamp - previous;
        previous = timestamp;
        frame.delayMs = duration <= 0 ? 50 : duration;
        picture.frames.push_back(std::move(frame));
        kept += frameBytes;
        if (!options.allFrames)
            break;
    }
    if (picture.frames.empty())
        return failure(Error::Corrupt);
    return Result{std::move(picture), Error::None, Kind::None, {}};
}

struct DeleteDemuxer {
    void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

// Decodes one frame's bitstream (its ALPH and VP8, or VP8L, chunks) into
// `out` at `stride` bytes a row, `width` x `height` as stored, or scaled to
// that size by libwebp when `scaled`.
VP8StatusCode decodeFragment(const WebPIterator& frame, std::uint8_t* out, int stride, std::size_t size, int width,
                             int height, bool scaled)
{
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config))
        return VP8_STATUS_INVALID_PARAM;
    config.output.colorspace = kMode;
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out;
    config.output.u.RGBA.stride = stride;
    config.output.u.RGBA.size = size;
    if (scaled) {
        config.options.use_scaling = 1;
        config.options.scaled_width = width;
        config.options.scaled_height = height;
    }
    return WebPDecode(frame.fragment.bytes, frame.fragment.size, &config);
}

// Fragments of more pixels than this are shrunk by libwebp as they decode
// when the first frame is fitted, not held at their own size.
constexpr std::uint64_t kFragmentPixels = 4u << 20;

// The first frame of an animation alone, as the animation decoder makes it:
// a key frame on a transparent canvas, its bitstream decoded straight into
// its rectangle, no blending. Fitted, only the frame's own rectangle is
// decoded and the canvas's rows go through the area scaler around it (the
// canvas scaled, to the bit); a vast frame is shrunk by libwebp to its share
// of the fitted size instead. Not fitted, one canvas is all it takes.
Result firstFrame(base::ByteView bytes, const WebPBitstreamFeatures& features, const Options& options)
{
    if (const Error e = checkCanvas(bytes, features, options.limits); e != Error::None)
        return failure(e);
    const WebPData data{bytes.data(), bytes.size()};
    const std::unique_ptr<WebPDemuxer, DeleteDemuxer> demuxer(WebPDemux(&data));
    if (!demuxer)
        return failure(Error::Corrupt, "the animation's container is damaged");
    WebPIterator frame;
    if (!WebPDemuxGetFrame(demuxer.get(), 1, &frame))
        return failure(Error::Corrupt, "an animation without frames");
    const std::unique_ptr<WebPIterator, void (*)(WebPIterator*)> release(&frame, WebPDemuxReleaseIterator);
    const int canvasW = features.width, canvasH = features.height;
    if (frame.x_offset < 0 || frame.y_offset < 0 || frame.width < 1 || frame.height < 1
        || frame.x_offset + frame.width > canvasW || frame.y_offset + frame.height > canvasH)
        return failure(Error::Corrupt, "a frame outside the canvas");

    Picture picture;
    picture.kind = Kind::Webp;
    picture.width = canvasW;
    picture.height = canvasH;
    const bool fitting = options.fitWidth > 0 && options.fitHeight > 0;
    Frame out;
    if (!fitting) {
        out.width = canvasW;
        out.height = canvasH;
        out.pixels.assign(static_cast<std::size_t>(canvasW) * static_cast<std::size_t>(canvasH), 0u);
        auto* at = reinterpret_cast<std::uint8_t*>(
            out.pixels.data() + static_cast<std::size_t>(frame.y_offset) * canvasW + frame.x_offset);
        const std::size_t size = (static_cast<std::size_t>(frame.height - 1) * canvasW + frame.width) * 4;
        if (const VP8StatusCode status = decodeFragment(frame, at, canvasW * 4, size, frame.width, frame.height, false);
            status != VP8_STATUS_OK)
            return failure(fromStatus(status), statusText(status));
    } else if (static_cast<std::uint64_t>(frame.width) * static_cast<std::uint64_t>(frame.height) <= kFragmentPixels
               || options.fitWidth > canvasW || options.fitHeight > canvasH) {
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(frame.width)
                                          * static_cast<std::size_t>(frame.height));
        if (const VP8StatusCode status =
                decodeFragment(frame, reinterpret_cast<std::uint8_t*>(pixels.data()), frame.width * 4,
                               pixels.size() * 4, frame.width, frame.height, false);
            status != VP8_STATUS_OK)
            return failure(fromStatus(status), statusText(status));
        AreaScaler scaler(canvasW, canvasH, options.fitWidth, options.fitHeight);
        std::vector<std::uint32_t> row(static_cast<std::size_t>(canvasW), 0u);
        for (int y = 0; y < canvasH; ++y) {
            const bool inside = y >= frame.y_offset && y < frame.y_offset + frame.height;
            if (inside)
                std::copy_n(pixels.data() + static_cast<std::size_t>(y - frame.y_offset) * frame.width, frame.width,
                            row.begin() + frame.x_offset);
            scaler.push(row.data());
            if (inside)
                std::fill_n(row.begin() + frame.x_offset, frame.width, 0u);
        }
        out = scaler.take();
    } else {
        // The frame's rectangle in the fitted frame, its edges rounded to
        // whole pixels.
        const auto scaled = [](int at, int canvas, int fit) {
            return static_cast<int>((static_cast<std::int64_t>(at) * fit + canvas / 2) / canvas);
        };
        const int x0 = std::min(scaled(frame.x_offset, canvasW, options.fitWidth), options.fitWidth - 1);
        const int y0 = std::min(scaled(frame.y_offset, canvasH, options.fitHeight), options.fitHeight - 1);
        const int x1 = std::max(x0 + 1, scaled(frame.x_offset + frame.width, canvasW, options.fitWidth));
        const int y1 = std::max(y0 + 1, scaled(frame.y_offset + frame.height, canvasH, options.fitHeight));
        out.width = options.fitWidth;
        out.height = options.fitHeight;
        out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0u);
        const int w = std::min(x1, out.width) - x0, h = std::min(y1, out.height) - y0;
        auto* at = reinterpret_cast<std::uint8_t*>(out.pixels.data() + static_cast<std::size_t>(y0) * out.width + x0);
        const std::size_t size = (static_cast<std::size_t>(h - 1) * out.width + w) * 4;
        if (const VP8StatusCode status = decodeFragment(frame, at, out.width * 4, size, w, h, true);
            status != VP8_STATUS_OK)
            return failure(fromStatus(status), statusText(status));
    }
    out.delayMs = frame.duration <= 0 ? 50 : frame.duration;
    picture.frames.push_back(std::move(out));
    return Result{std::move(picture), Error::None, Kind::None, {}};
}

} // namespace

ProbeResult probeWebp(base::ByteView bytes, const Limits& limits)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WEBP", 4) != 0)
        return refused(Kind::Webp, bytes.size() < 12 ? Error::Truncated : Error::BadHeader);
    // The library reads the container and the bitstream headers only.
    WebPBitstreamFeatures features;
    if (const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features); status != VP8_STATUS_OK)
        return refused(Kind::Webp, fromStatus(status), statusText(status));
    if (const Error e = checkSize(features.width, features.height, limits); e != Error::None)
        return refused(Kind::Webp, e);
    if (!features.has_animation)
        return probed(Kind::Webp, features.width, features.height);
    if (const Error e = checkCanvas(bytes, features, limits); e != Error::None)
        return refused(Kind::Webp, e);
    // The frames: ANMF chunks at the top level of the RIFF, each padded to
    // an even length.
    int frames = 0;
    for (std::size_t pos = 12; bytes.size() - pos >= 8;) {
        const std::uint64_t size = le32(bytes.data() + pos + 4);
        if (std::memcmp(bytes.data() + pos, "ANMF", 4) == 0)
            ++frames;
        const std::uint64_t next = pos + 8 + size + (size & 1);
        if (next > bytes.size())
            break;
        pos = static_cast<std::size_t>(next);
    }
    // An animation of no frame has nothing to show (the decoder finds none either).
    if (frames == 0)
        return refused(Kind::Webp, Error::Corrupt, "an animation without frames");
    return probed(Kind::Webp, features.width, features.height, frames);
}

Result decodeWebp(base::ByteView bytes, const Options& options)
{
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WEBP", 4) != 0)
        return failure(bytes.size() < 12 ? Error::Truncated : Error::BadHeader);
    WebPBitstreamFeatures features;
    if (const VP8StatusCode status = WebPGetFeatures(bytes.data(), bytes.size(), &features); status != VP8_STATUS_OK)
        return failure(fromStatus(status), statusText(status));
    if (const Error e = checkSize(features.width, features.height, options.limits); e != Error::None)
        return failure(e);
    if (!features.has_animation)
        return still(bytes, features, options);
    return options.allFrames ? animation(bytes, features, options) : firstFrame(bytes, features, options);
}

} // namespace cover::picture::detail
