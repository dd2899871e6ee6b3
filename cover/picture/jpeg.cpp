// JPEG through libjpeg's version-6 decompression interface: our own source
// manager hands the library the whole file as one buffer (its fast Huffman
// decoder wants plenty of bytes at hand), the error manager's fatal exit
// jumps back here and its messages are dropped, and the output is read
// scanline by scanline with the library's default output settings.
//
// A file that ends early gets a made-up end-of-image marker, so the library
// shows what it has reconstructed so far (the warning it raises is dropped).
// Four-component files (CMYK, or YCCK that the library turns into CMYK) are
// converted to RGB. Their inks are taken as stored inverted whether or not
// an Adobe marker says so: that is how the common writers store them, with
// or without the marker, and plain CMYK data is rarely met.
//
// The orientation of the first EXIF block is applied as the rows come, so
// the frame is upright and the natural size is the upright size.
#include "cover/picture/area_scaler.h"
#include "cover/picture/decoders.h"
#include "cover/picture/exif.h"

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

extern "C" {
#include <jerror.h>
#include <jpeglib.h>
}

namespace cover::picture::detail {
namespace {

const JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};

struct Source {
    jpeg_source_mgr pub;
    base::ByteView data;
    std::size_t pos = 0; // start of the next block
    std::size_t block = 0; // bytes handed over at a time: all of them, but for comparisons
};

void initSource(j_decompress_ptr)
{
}
void termSource(j_decompress_ptr)
{
}

boolean fillInputBuffer(j_decompress_ptr cinfo)
{
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    if (src->pos < src->data.size()) {
        const std::size_t n = std::min(src->block, src->data.size() - src->pos);
        src->pub.next_input_byte = src->data.data() + src->pos;
        src->pub.bytes_in_buffer = n;
        src->pos += n;
    } else {
        src->pub.next_input_byte = kFakeEoi;
        src->pub.bytes_in_buffer = sizeof kFakeEoi;
    }
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count)
{
    auto* src = reinterpret_cast<Source*>(cinfo->src);
    if (count <= 0)
        return;
    const auto n = static_cast<std::size_t>(count);
    if (n <= src->pub.bytes_in_buffer) {
        src->pub.next_input_byte += n;
        src->pub.bytes_in_buffer -= n;
        return;
    }
    // Past the current block: move the block start on and fetch from there.
    const std::size_t beyond = n - src->pub.bytes_in_buffer;
    src->pos = beyond >= src->data.size() - src->pos ? src->data.size() : src->pos + beyond;
    src->pub.bytes_in_buffer = 0;
    fillInputBuffer(cinfo);
}

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    Error reason = Error::None; // set when the failure is ours, not the library's
};

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

void outputMessage(j_common_ptr)
{
}
void emitMessage(j_common_ptr, int)
{
}

struct Progress {
    jpeg_progress_mgr pub;
    int maxScans = 0;
};

// Called often while the library reads; stops files with an absurd number of
// scans, each of which would pass over the whole picture again.
void progressMonitor(j_common_ptr cinfo)
{
    auto* progress = reinterpret_cast<Progress*>(cinfo->progress);
    auto* dinfo = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (dinfo->input_scan_number > progress->maxScans) {
        auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
        err->reason = Error::Corrupt;
        std::longjmp(err->jump, 1);
    }
}

Error libraryError(int code)
{
    switch (code) {
    case JERR_BAD_PRECISION: return Error::Unsupported;
    case JERR_NO_IMAGE: return Error::Truncated;
    case JERR_NO_BACKING_STORE:
    case JERR_OUT_OF_MEMORY:
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW: return Error::TooLarge;
    default: return Error::Corrupt;
    }
}

void convertRow(const JSAMPLE* in, int components, int width, std::uint32_t* out)
{
    switch (components) {
    case 1:
        for (int x = 0; x < width; ++x)
            out[x] = argb(0xFF, in[x], in[x], in[x]);
        break;
    case 3:
        for (int x = 0; x < width; ++x, in += 3)
            out[x] = argb(0xFF, in[0], in[1], in[2]);
        break;
    case 4:
        for (int x = 0; x < width; ++x, in += 4) {
            const unsigned c = in[0], m = in[1], y = in[2], k = in[3];
            // Stored as (255 - ink): red is what cyan and black leave of white.
            out[x] = argb(0xFF, (c * k + 127) / 255, (m * k + 127) / 255, (y * k + 127) / 255);
        }
        break;
    default: break;
    }
}

// Owns the decompression object, so it is destroyed on every way out,
// including a C++ exception from an allocation between library calls.
class Decoder {
public:
    Decoder(base::ByteView bytes, const Options& options, std::size_t block)
        : options_(options)
    {
        cinfo_.err = jpeg_std_error(&err_.pub);
        err_.pub.error_exit = errorExit;
        err_.pub.output_message = outputMessage;
        err_.pub.emit_message = emitMessage;
        source_.data = bytes;
        source_.block = std::max<std::size_t>(1, block);
        source_.pub.init_source = initSource;
        source_.pub.fill_input_buffer = fillInputBuffer;
        source_.pub.skip_input_data = skipInputData;
        source_.pub.resync_to_restart = jpeg_resync_to_restart;
        source_.pub.term_source = termSource;
        source_.pub.next_input_byte = nullptr;
        source_.pub.bytes_in_buffer = 0;
        progress_.pub.progress_monitor = progressMonitor;
        progress_.maxScans = options.limits.maxJpegScans;
    }
    ~Decoder()
    {
        if (created_)
            jpeg_destroy_decompress(&cinfo_);
    }
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // The headers up to the first scan, as run() reads them, and no pixel.
    ProbeResult probe()
    {
        if (setjmp(err_.jump))
            return ProbeResult{std::nullopt, refusal()};
        jpeg_create_decompress(&cinfo_);
        created_ = true;
        cinfo_.src = &source_.pub;
        cinfo_.progress = &progress_.pub;
        cinfo_.mem->max_memory_to_use = options_.limits.maxJpegMemory;
        jpeg_save_markers(&cinfo_, JPEG_APP0 + 1, 0xFFFF);
        jpeg_read_header(&cinfo_, TRUE);
        swap_ = orientationSwapsSides(readOrientation());
        if (const Error e = checkSize(cinfo_.image_width, cinfo_.image_height, options_.limits); e != Error::None)
            return refused(Kind::Jpeg, e);
        if (cinfo_.num_components != 1 && cinfo_.num_components != 3 && cinfo_.num_components != 4)
            return refused(Kind::Jpeg, Error::Unsupported);
        return probed(Kind::Jpeg, swap_ ? cinfo_.image_height : cinfo_.image_width,
                      swap_ ? cinfo_.image_width : cinfo_.image_height);
    }

    Result run()
    {
        // Nothing with a destructor lives in this frame: the library's fatal
        // error jumps back into it from deep inside the library.
        if (setjmp(err_.jump)) {
            Refusal why = refusal();
            return failure(why.code, std::move(why.detail));
        }
        jpeg_create_decompress(&cinfo_);
        created_ = true;
        cinfo_.src = &source_.pub;
        cinfo_.progress = &progress_.pub;
        cinfo_.mem->max_memory_to_use = options_.limits.maxJpegMemory;
        jpeg_save_markers(&cinfo_, JPEG_APP0 + 1, 0xFFFF);
        jpeg_read_header(&cinfo_, TRUE);
        orientation_ = readOrientation();
        swap_ = orientationSwapsSides(orientation_);

        const Error size = checkSize(cinfo_.image_width, cinfo_.image_height, options_.limits);
        if (size != Error::None)
            return failure(size);
        if (cinfo_.num_components != 1 && cinfo_.num_components != 3 && cinfo_.num_components != 4)
            return failure(Error::Unsupported);
        chooseScale();
        chooseOutput();
        jpeg_start_decompress(&cinfo_);
        const int components = cinfo_.output_components;
        if (direct_ ? components != 4 : components != 1 && components != 3 && components != 4)
            return failure(Error::Unsupported);

        // A photo stored turned is turned at the reduced size, then fitted,
        // as a whole decode turned and then scaled would be: fitting the
        // stored rows first rounds its sums in the other order.
        if (fitting() && orientation_ == 1) {
            readFitted(components);
        } else {
            const int w = static_cast<int>(cinfo_.output_width), h = static_cast<int>(cinfo_.output_height);
            frame_.width = swap_ ? h : w;
            frame_.height = swap_ ? w : h;
            frame_.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
            if (orientation_ != 1)
                readOriented(components);
            else if (direct_)
                readDirect();
            else
                readConverted(components);
            if (fitting() && (frame_.width != options_.fitWidth || frame_.height != options_.fitHeight))
                frame_ = scaleArea(frame_, options_.fitWidth, options_.fitHeight);
        }
        // No jpeg_finish_decompress: whatever follows the last row (or its
        // absence, in a file cut short) changes nothing that is shown.

        Picture picture;
        picture.kind = Kind::Jpeg;
        picture.width = static_cast<int>(swap_ ? cinfo_.image_height : cinfo_.image_width);
        picture.height = static_cast<int>(swap_ ? cinfo_.image_width : cinfo_.image_height);
        picture.frames.push_back(std::move(frame_));
        return Result{std::move(picture), Error::None, Kind::None, {}};
    }

private:
    // Why the library's fatal error (or our own stop) ended the read, in
    // its words.
    Refusal refusal()
    {
        if (err_.reason != Error::None) // only the scan count stops it so
            return Refusal{Kind::Jpeg, err_.reason, "more than " + std::to_string(progress_.maxScans) + " scans"};
        char message[JMSG_LENGTH_MAX] = {};
        (*err_.pub.format_message)(reinterpret_cast<j_common_ptr>(&cinfo_), message);
        return Refusal{Kind::Jpeg, libraryError(err_.pub.msg_code), message};
    }

    // The first EXIF block's orientation; 1 without one.
    int readOrientation() const
    {
        for (jpeg_saved_marker_ptr m = cinfo_.marker_list; m; m = m->next) {
            const base::ByteView data(m->data, m->data_length);
            if (m->marker == JPEG_APP0 + 1 && data.size() >= 6 && std::memcmp(data.data(), "Exif\0\0", 6) == 0)
                return exifOrientation(data);
        }
        return 1;
    }

    // The smallest DCT scale 1/8, 1/4, 1/2 or 1 whose output still covers the
    // wanted size; the library drops the finer coefficients, which is most of
    // the work. The other eighths are left alone: the library has no fast
    // inverse transforms for them, and their output aliases fine texture.
    void chooseScale()
    {
        if (options_.minWidth <= 0 && options_.minHeight <= 0)
            return;
        // The wanted size is upright; the library's is as stored.
        const int minWidth = swap_ ? options_.minHeight : options_.minWidth;
        const int minHeight = swap_ ? options_.minWidth : options_.minHeight;
        for (unsigned denom = 8; denom >= 1; denom /= 2) {
            cinfo_.scale_num = 1;
            cinfo_.scale_denom = denom;
            jpeg_calc_output_dimensions(&cinfo_);
            if (cinfo_.output_width >= static_cast<JDIMENSION>(minWidth)
                && cinfo_.output_height >= static_cast<JDIMENSION>(minHeight))
                return;
        }
    }

    // Colour and grey files: where the library can write 0xAARRGGBB pixels
    // itself (the same colour conversion, packed differently; grey copied into
    // red, green and blue), its rows go straight into the frame, with no row
    // buffer and no pass over the pixels of ours.
    void chooseOutput()
    {
#if defined(JCS_EXTENSIONS)
        // Grey pictures being fitted stay grey: the scaler takes their bytes.
        const bool greyFit = cinfo_.out_color_space == JCS_GRAYSCALE && fitting();
        if (cinfo_.out_color_space == JCS_RGB || (cinfo_.out_color_space == JCS_GRAYSCALE && !greyFit)) {
            cinfo_.out_color_space = std::endian::native == std::endian::little ? JCS_EXT_BGRA : JCS_EXT_ARGB;
            direct_ = true;
        }
#endif
    }

    void readDirect()
    {
        JSAMPROW rows[kRowsPerCall];
        while (cinfo_.output_scanline < cinfo_.output_height) {
            const JDIMENSION y = cinfo_.output_scanline;
            const JDIMENSION n = std::min<JDIMENSION>(kRowsPerCall, cinfo_.output_height - y);
            for (JDIMENSION k = 0; k < n; ++k)
                rows[k] =
                    reinterpret_cast<JSAMPROW>(frame_.pixels.data() + static_cast<std::size_t>(y + k) * frame_.width);
            // Our source never suspends, so every call yields rows.
            if (jpeg_read_scanlines(&cinfo_, rows, n) == 0)
                break;
        }
    }

    void readConverted(int components)
    {
        JSAMPARRAY row = (*cinfo_.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo_), JPOOL_IMAGE,
                                                     cinfo_.output_width * static_cast<JDIMENSION>(components), 1);
        while (cinfo_.output_scanline < cinfo_.output_height) {
            const JDIMENSION y = cinfo_.output_scanline;
            if (jpeg_read_scanlines(&cinfo_, row, 1) != 1)
                break;
            convertRow(row[0], components, frame_.width,
                       frame_.pixels.data() + static_cast<std::size_t>(y) * frame_.width);
        }
    }

    // A photo stored turned or mirrored: each group of rows goes to its
    // upright place from a small buffer.
    void readOriented(int components)
    {
        const JDIMENSION width = cinfo_.output_width;
        OrientedRows place(frame_, static_cast<int>(width), static_cast<int>(cinfo_.output_height), orientation_);
        rows_.resize(static_cast<std::size_t>(width) * kRowsPerCall);
        JSAMPARRAY converted = direct_
            ? nullptr
            : (*cinfo_.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo_), JPOOL_IMAGE,
                                          width * static_cast<JDIMENSION>(components), 1);
        while (cinfo_.output_scanline < cinfo_.output_height) {
            const JDIMENSION y = cinfo_.output_scanline;
            JDIMENSION n = 0;
            if (direct_) {
                JSAMPROW rows[kRowsPerCall];
                for (JDIMENSION k = 0; k < kRowsPerCall; ++k)
                    rows[k] = reinterpret_cast<JSAMPROW>(rows_.data() + static_cast<std::size_t>(k) * width);
                n = jpeg_read_scanlines(&cinfo_, rows, std::min<JDIMENSION>(kRowsPerCall, cinfo_.output_height - y));
            } else if ((n = jpeg_read_scanlines(&cinfo_, converted, 1)) == 1) {
                convertRow(converted[0], components, static_cast<int>(width), rows_.data());
            }
            if (n == 0)
                break;
            place.put(static_cast<int>(y), static_cast<int>(n), rows_.data());
        }
    }

    // Each group of rows the library makes goes through the area scaler
    // while it is still in the cache; only the fitted frame is kept.
    bool fitting() const
    {
        return options_.fitWidth > 0 && options_.fitHeight > 0;
    }

    void readFitted(int components)
    {
        const JDIMENSION width = cinfo_.output_width;
        const bool grey = !direct_ && components == 1;
        scaler_.emplace(static_cast<int>(width), static_cast<int>(cinfo_.output_height), options_.fitWidth,
                        options_.fitHeight, grey ? AreaScaler::Source::Grey : AreaScaler::Source::Argb);
        // Room for kRowsPerCall rows of 0xAARRGGBB pixels (or of grey bytes).
        rows_.resize(static_cast<std::size_t>(width) * kRowsPerCall);
        JSAMPARRAY converted = direct_ || grey
            ? nullptr
            : (*cinfo_.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&cinfo_), JPOOL_IMAGE,
                                          width * static_cast<JDIMENSION>(components), 1);
        const std::size_t rowBytes = static_cast<std::size_t>(width) * (grey ? 1 : 4);
        auto* buffer = reinterpret_cast<JSAMPLE*>(rows_.data());
        while (cinfo_.output_scanline < cinfo_.output_height) {
            JDIMENSION n = 0;
            if (direct_ || grey) {
                JSAMPROW rows[kRowsPerCall];
                for (JDIMENSION k = 0; k < kRowsPerCall; ++k)
                    rows[k] = buffer + k * rowBytes;
                n = jpeg_read_scanlines(&cinfo_, rows, kRowsPerCall);
            } else if ((n = jpeg_read_scanlines(&cinfo_, converted, 1)) == 1) {
                convertRow(converted[0], components, static_cast<int>(width), rows_.data());
            }
            if (n == 0)
                break;
            for (JDIMENSION k = 0; k < n; ++k) {
                if (grey)
                    scaler_->pushGrey(buffer + k * rowBytes);
                else
                    scaler_->push(rows_.data() + static_cast<std::size_t>(k) * width);
            }
        }
        frame_ = scaler_->take();
    }

    // The library hands out up to its own row group per call (4 rows at most
    // in its usual configurations); asking for more is harmless.
    static constexpr JDIMENSION kRowsPerCall = 16;

    const Options& options_;
    jpeg_decompress_struct cinfo_{};
    ErrorManager err_{};
    Source source_{};
    Progress progress_{};
    Frame frame_;
    bool created_ = false;
    bool direct_ = false;
    int orientation_ = 1;
    bool swap_ = false; // the orientation swaps width and height
    // Made before the library's fatal exit can jump (they live in the
    // object, not in the frame that setjmp guards).
    std::optional<AreaScaler> scaler_;
    std::vector<std::uint32_t> rows_;
};

} // namespace

Result decodeJpeg(base::ByteView bytes, const Options& options)
{
    Decoder decoder(bytes, options, bytes.size());
    return decoder.run();
}

ProbeResult probeJpeg(base::ByteView bytes, const Limits& limits)
{
    Options options;
    options.limits = limits;
    Decoder decoder(bytes, options, bytes.size());
    return decoder.probe();
}

Result decodeJpegInBlocks(base::ByteView bytes, const Options& options, std::size_t blockBytes)
{
    Decoder decoder(bytes, options, blockBytes);
    return decoder.run();
}

} // namespace cover::picture::detail
