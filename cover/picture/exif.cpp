// APP1 payload:
//   45 78 69 66 00 00         "Exif" 0 0
//   4D 4D 00 2A 00 00 00 08   TIFF header: "MM" (big-endian; "II" 2A 00 little),
//                             42, offset of the first directory (from "MM")
//   00 01                     directory: number of entries
//   01 12 00 03 00 00 00 01 00 06 00 00
//   |     |     |           value (a SHORT sits in the first two bytes)
//   |     |     count
//   |     type 3 (SHORT)
//   tag 0x0112: orientation
#include "cover/picture/exif.h"

#include <algorithm>
#include <cstring>

namespace cover::picture {
namespace {

constexpr std::size_t kExifHeader = 6;
constexpr std::uint16_t kOrientationTag = 0x0112;
constexpr std::uint16_t kShort = 3;

struct Tiff {
    const std::uint8_t* data;
    std::size_t size;
    bool big;
    std::uint16_t u16(std::size_t at) const
    {
        return big ? static_cast<std::uint16_t>(data[at] << 8 | data[at + 1])
                   : static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
    }
    std::uint32_t u32(std::size_t at) const
    {
        return big ? static_cast<std::uint32_t>(u16(at)) << 16 | u16(at + 2)
                   : static_cast<std::uint32_t>(u16(at + 2)) << 16 | u16(at);
    }
};

} // namespace

int exifOrientation(base::ByteView app1)
{
    if (app1.size() < kExifHeader + 8 || std::memcmp(app1.data(), "Exif\0\0", kExifHeader) != 0)
        return 1;
    Tiff t{app1.data() + kExifHeader, app1.size() - kExifHeader, false};
    if (t.data[0] == 'M' && t.data[1] == 'M')
        t.big = true;
    else if (t.data[0] != 'I' || t.data[1] != 'I')
        return 1;
    if (t.u16(2) != 42)
        return 1;
    const std::uint32_t ifd = t.u32(4);
    if (ifd < 8 || ifd > t.size || t.size - ifd < 2)
        return 1;
    const std::size_t count = t.u16(ifd);
    // Entries past the end of the block are not there.
    const std::size_t available = std::min<std::size_t>(count, (t.size - ifd - 2) / 12);
    for (std::size_t i = 0; i < available; ++i) {
        const std::size_t e = ifd + 2 + i * 12;
        if (t.u16(e) != kOrientationTag)
            continue;
        if (t.u16(e + 2) != kShort || t.u32(e + 4) < 1)
            return 1;
        const int value = t.u16(e + 8);
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

OrientedRows::OrientedRows(Frame& upright, int storedWidth, int storedHeight, int orientation)
    : out_(upright)
    , w_(storedWidth)
    , h_(storedHeight)
    , orientation_(orientation >= 1 && orientation <= 8 ? orientation : 1)
{
    switch (orientation_) {
    case 1:
    case 4: step_ = 1; break;
    case 2:
    case 3: step_ = -1; break;
    case 5:
    case 6: step_ = h_; break;
    default: step_ = -static_cast<std::ptrdiff_t>(h_); break;
    }
}

// Where the first pixel of stored row y goes.
std::ptrdiff_t OrientedRows::start(int y) const
{
    const std::ptrdiff_t w = w_, h = h_;
    switch (orientation_) {
    case 1: return y * w;
    case 2: return y * w + w - 1;
    case 3: return (h - 1 - y) * w + w - 1;
    case 4: return (h - 1 - y) * w;
    case 5: return y; // transposed
    case 6: return h - 1 - y; // turned a quarter clockwise
    case 7: return (w - 1) * h + h - 1 - y; // transposed the other way
    default: return (w - 1) * h + y; // turned a quarter anticlockwise
    }
}

void OrientedRows::put(int y, const std::uint32_t* row)
{
    std::uint32_t* out = out_.pixels.data() + start(y);
    if (step_ == 1) {
        std::memcpy(out, row, static_cast<std::size_t>(w_) * 4);
        return;
    }
    for (int x = 0; x < w_; ++x, out += step_)
        *out = row[x];
}

void OrientedRows::put(int y, int count, const std::uint32_t* rows)
{
    if (!orientationSwapsSides(orientation_)) {
        for (int k = 0; k < count; ++k)
            put(y + k, rows + static_cast<std::size_t>(k) * w_);
        return;
    }
    // A stored row is an upright column: neighbouring stored rows are
    // neighbouring columns, so one upright row takes `count` pixels at once.
    const std::ptrdiff_t across = start(y + 1) - start(y);
    std::uint32_t* first = out_.pixels.data() + start(y);
    for (int x = 0; x < w_; ++x) {
        std::uint32_t* out = first + x * step_;
        for (int k = 0; k < count; ++k)
            out[k * across] = rows[static_cast<std::size_t>(k) * w_ + x];
    }
}

Frame orient(const Frame& stored, int orientation)
{
    if (orientation < 2 || orientation > 8)
        return stored;
    Frame out;
    out.width = orientationSwapsSides(orientation) ? stored.height : stored.width;
    out.height = orientationSwapsSides(orientation) ? stored.width : stored.height;
    out.delayMs = stored.delayMs;
    out.pixels.resize(stored.pixels.size());
    OrientedRows rows(out, stored.width, stored.height, orientation);
    rows.put(0, stored.height, stored.pixels.data());
    return out;
}

} // namespace cover::picture
