// PCX files: a 128-byte header, run-length coded rows, and for 256 colours a
// palette block at the very end.
//
//   0A 05 01 08   maker, version, encoding 1 (run-length), 8 bits per pixel
//   00 00 00 00 3F 01 C7 00   x min, y min, x max 319, y max 199 (u16 each)
//   ... 65: 01 planes, 66: 40 01 bytes per plane row (320) ...
//   rows: C5 07 = five pixels of index 7; 33 = one pixel of index 0x33
//   end: 0C, then 256 x (R, G, B)
// The monochrome kind has one bit per pixel, 1 white and 0 black.
//
// A byte above 0xC0 starts a run of (byte - 0xC0) copies of the next byte;
// every other byte, 0xC0 itself included, is one byte of row data. Runs may
// carry on into the next row.
#include "cover/picture/area_scaler.h"
#include "cover/picture/decoders.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace cover::picture::detail {
namespace {

constexpr std::size_t kHeader = 128;
constexpr std::size_t kPaletteBlock = 769; // marker 0x0C and 256 RGB triples

// The run-length coded rows, read one row at a time. A run may go on into
// the next row, so what is left of it is kept between rows.
class Unpacker {
public:
    explicit Unpacker(base::ByteView coded)
        : coded_(coded)
    {
    }

    // Decodes exactly n bytes of row data into out; false when the coded
    // data ends first.
    bool row(std::uint8_t* out, std::size_t n)
    {
        std::size_t done = 0;
        while (done < n) {
            if (runLeft_ > 0) {
                const std::size_t run = std::min(runLeft_, n - done);
                std::fill_n(out + done, run, runValue_);
                done += run;
                runLeft_ -= run;
                continue;
            }
            if (in_ >= coded_.size())
                return false;
            const std::uint8_t b = coded_[in_++];
            if (b > 0xC0) {
                if (in_ >= coded_.size())
                    return false;
                runValue_ = coded_[in_++];
                runLeft_ = b - 0xC0u;
            } else {
                out[done++] = b;
            }
        }
        return true;
    }

private:
    base::ByteView coded_;
    std::size_t in_ = 0;
    std::size_t runLeft_ = 0;
    std::uint8_t runValue_ = 0;
};

} // namespace

ProbeResult probePcx(base::ByteView bytes, const Limits& limits)
{
    const Kind guess = bytes.size() >= 4 && bytes[3] == 1 ? Kind::PcxMono : Kind::Pcx256;
    if (bytes.size() < kHeader)
        return refused(guess, Error::Truncated);
    const std::uint8_t* h = bytes.data();
    if (h[0] != 0x0A || h[2] != 0x01)
        return refused(guess, Error::BadHeader);
    const int bits = h[3];
    const bool mono = bits == 1;
    if ((bits != 8 && bits != 1) || h[65] != 1)
        return refused(guess, Error::Unsupported);
    const Kind kind = mono ? Kind::PcxMono : Kind::Pcx256;
    const int xMin = le16(h + 4), yMin = le16(h + 6), xMax = le16(h + 8), yMax = le16(h + 10);
    if (xMax < xMin || yMax < yMin)
        return refused(kind, Error::BadHeader);
    const std::int64_t w = xMax - xMin + 1;
    const std::int64_t ht = yMax - yMin + 1;
    if (const Error e = checkSize(w, ht, limits); e != Error::None)
        return refused(kind, e);
    const std::uint64_t bytesPerLine = le16(h + 66);
    if (bytesPerLine < (mono ? (static_cast<std::uint64_t>(w) + 7) / 8 : static_cast<std::uint64_t>(w)))
        return refused(kind, Error::BadHeader);
    std::size_t codedEnd = bytes.size();
    if (!mono) {
        if (bytes.size() < kHeader + kPaletteBlock || bytes[bytes.size() - kPaletteBlock] != 0x0C)
            return refused(kind, Error::Corrupt);
        codedEnd = bytes.size() - kPaletteBlock;
    }
    if (bytesPerLine * static_cast<std::uint64_t>(ht) > 32 * static_cast<std::uint64_t>(codedEnd - kHeader))
        return refused(kind, Error::TooLarge);
    return probed(kind, w, ht);
}

Result decodePcx(base::ByteView bytes, const Options& options)
{
    if (bytes.size() < kHeader)
        return failure(Error::Truncated);
    const std::uint8_t* h = bytes.data();
    if (h[0] != 0x0A || h[2] != 0x01)
        return failure(Error::BadHeader);
    const int bits = h[3];
    const int planes = h[65];
    const bool mono = bits == 1;
    // One plane only: 8 bits with a palette, or 1 bit black and white.
    if ((bits != 8 && bits != 1) || planes != 1)
        return failure(Error::Unsupported);

    const int xMin = le16(h + 4), yMin = le16(h + 6), xMax = le16(h + 8), yMax = le16(h + 10);
    if (xMax < xMin || yMax < yMin)
        return failure(Error::BadHeader);
    const std::int64_t w = xMax - xMin + 1;
    const std::int64_t ht = yMax - yMin + 1;
    if (const Error e = checkSize(w, ht, options.limits); e != Error::None)
        return failure(e);
    const std::uint64_t bytesPerLine = le16(h + 66);
    const std::uint64_t needPerLine = mono ? (static_cast<std::uint64_t>(w) + 7) / 8 : static_cast<std::uint64_t>(w);
    if (bytesPerLine < needPerLine)
        return failure(Error::BadHeader);

    std::array<std::uint32_t, 256> palette;
    std::size_t codedEnd = bytes.size();
    if (mono) {
        palette.fill(kOpaqueBlack);
        palette[1] = 0xFFFFFFFFu;
    } else {
        // Without the marker there is no palette to show the indices with.
        if (bytes.size() < kHeader + kPaletteBlock || bytes[bytes.size() - kPaletteBlock] != 0x0C)
            return failure(Error::Corrupt);
        codedEnd = bytes.size() - kPaletteBlock;
        const std::uint8_t* p = bytes.data() + codedEnd + 1;
        for (std::size_t i = 0; i < 256; ++i, p += 3)
            palette[i] = argb(0xFF, p[0], p[1], p[2]);
    }

    // Two coded bytes give at most 63 bytes of rows: a picture that the coded
    // data could never fill is refused before anything is allocated.
    const base::ByteView coded = bytes.subspan(kHeader, codedEnd - kHeader);
    const std::uint64_t rowData = bytesPerLine * static_cast<std::uint64_t>(ht);
    if (rowData > 32 * static_cast<std::uint64_t>(coded.size()))
        return failure(Error::TooLarge);

    // Rows are unpacked one at a time: into the frame, or, for a picture
    // shown at another size, through the area scaler as they come, so that
    // only the fitted frame is ever made.
    const int width = static_cast<int>(w), height = static_cast<int>(ht);
    const bool fit =
        options.fitWidth > 0 && options.fitHeight > 0 && (options.fitWidth != width || options.fitHeight != height);
    std::optional<AreaScaler> scaler;
    Frame frame;
    std::vector<std::uint32_t> scaled;
    if (fit) {
        scaler.emplace(width, height, options.fitWidth, options.fitHeight);
        scaled.resize(static_cast<std::size_t>(width));
    } else {
        frame.width = width;
        frame.height = height;
        frame.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(ht));
    }
    Unpacker unpacker(coded);
    std::vector<std::uint8_t> line(bytesPerLine);
    for (int y = 0; y < height; ++y) {
        if (!unpacker.row(line.data(), line.size()))
            return failure(Error::Truncated);
        const std::uint8_t* src = line.data();
        std::uint32_t* dst = fit ? scaled.data() : frame.pixels.data() + static_cast<std::size_t>(y) * width;
        if (mono)
            for (int x = 0; x < width; ++x)
                dst[x] = palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
        else
            for (int x = 0; x < width; ++x)
                dst[x] = palette[src[x]];
        if (fit)
            scaler->push(dst);
    }
    if (fit)
        frame = scaler->take();

    Picture picture;
    picture.kind = mono ? Kind::PcxMono : Kind::Pcx256;
    picture.width = width;
    picture.height = height;
    picture.frames.push_back(std::move(frame));
    return Result{std::move(picture), Error::None, Kind::None, {}};
}

} // namespace cover::picture::detail
