// Resampling for drawing a picture at another size.
//
// The area average works in two passes, across then down. Along one axis a
// source of S pixels onto D pixels: destination pixel j covers the source
// span [j*S/D, (j+1)*S/D); in units of 1/D source pixel i is [i*D, (i+1)*D)
// and j is [j*S, (j+1)*S), so each overlap is an exact integer and the weight
// of i in j is overlap/S. Weights are kept in 20-bit fixed point summing to
// exactly 1, and the first pass keeps 8 fractional bits, so the result is
// within a level of the exact average. Pictures with transparent pixels
// are averaged premultiplied, so a transparent pixel's colour adds nothing.
#include "cover/picture/picture.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace picture {
namespace {

constexpr int kWeightBits = 20;
constexpr std::int64_t kOne = std::int64_t{1} << kWeightBits;

struct Taps {
    std::vector<int> start; // first source pixel of each destination pixel
    std::vector<int> count; // source pixels it covers
    std::vector<int> offset; // its first weight in `weights`
    std::vector<std::uint32_t> weights;
};

Taps makeTaps(int from, int to)
{
    Taps t;
    t.start.resize(to);
    t.count.resize(to);
    t.offset.resize(to);
    t.weights.reserve(static_cast<std::size_t>(to) * (from / to + 2));
    const std::int64_t S = from, D = to;
    for (int j = 0; j < to; ++j) {
        const std::int64_t lo = j * S, hi = (j + 1) * S; // in units of 1/D
        const int first = static_cast<int>(lo / D);
        const int last = static_cast<int>((hi - 1) / D);
        t.start[j] = first;
        t.count[j] = last - first + 1;
        t.offset[j] = static_cast<int>(t.weights.size());
        // Weights from rounded running totals: they sum to exactly 1 and no
        // rounding error piles up over a long footprint.
        std::int64_t covered = 0, given = 0;
        for (int i = first; i <= last; ++i) {
            covered += std::min(hi, (i + 1) * D) - std::max(lo, i * D);
            const std::int64_t upTo = (covered * kOne + S / 2) / S;
            t.weights.push_back(static_cast<std::uint32_t>(upTo - given));
            given = upTo;
        }
    }
    return t;
}

std::uint32_t premultiply(std::uint32_t p)
{
    const std::uint32_t a = p >> 24;
    const auto mul = [a](std::uint32_t c) { return (c * a + 127) / 255; };
    return a << 24 | mul((p >> 16) & 0xFF) << 16 | mul((p >> 8) & 0xFF) << 8 | mul(p & 0xFF);
}

std::uint32_t unpremultiply(std::uint32_t p)
{
    const std::uint32_t a = p >> 24;
    if (a == 0xFF)
        return p;
    if (a == 0)
        return 0;
    const auto div = [a](std::uint32_t c) { return std::min<std::uint32_t>(255, (c * 255 + a / 2) / a); };
    return a << 24 | div((p >> 16) & 0xFF) << 16 | div((p >> 8) & 0xFF) << 8 | div(p & 0xFF);
}

Frame sized(const Frame& src, int width, int height)
{
    Frame out;
    out.width = std::max(0, width);
    out.height = std::max(0, height);
    out.delayMs = src.delayMs;
    out.pixels.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0u);
    return out;
}

bool usable(const Frame& f)
{
    return f.width > 0 && f.height > 0
        && f.pixels.size() == static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height);
}

// Source rows resampled across, made on demand. A destination row needs a run
// of consecutive source rows and the next one starts where it ended (or one
// row on), so keeping the last two covers both shrinking and enlarging.
class AcrossRows {
public:
    AcrossRows(const Frame& src, int width) : src_(src), width_(width), taps_(makeTaps(src.width, width))
    {
        for (auto& r : rows_)
            r.resize(static_cast<std::size_t>(width) * 4);
        premultiplied_.resize(src.width);
    }

    // Four channels (a, r, g, b) per pixel with 8 fractional bits.
    const std::uint16_t* row(int y)
    {
        for (int i = 0; i < 2; ++i)
            if (index_[i] == y) {
                last_ = i;
                return rows_[i].data();
            }
        last_ = 1 - last_;
        index_[last_] = y;
        make(y, rows_[last_].data());
        return rows_[last_].data();
    }

private:
    void make(int y, std::uint16_t* dst)
    {
        const std::uint32_t* in = src_.pixels.data() + static_cast<std::size_t>(y) * src_.width;
        // Rows with transparent pixels are averaged premultiplied.
        if (!std::all_of(in, in + src_.width, [](std::uint32_t p) { return (p >> 24) == 0xFF; })) {
            std::transform(in, in + src_.width, premultiplied_.begin(), premultiply);
            in = premultiplied_.data();
        }
        constexpr int shift = kWeightBits - 8;
        constexpr std::uint32_t half = 1u << (shift - 1);
        for (int x = 0; x < width_; ++x, dst += 4) {
            const std::uint32_t* s = in + taps_.start[x];
            const std::uint32_t* w = taps_.weights.data() + taps_.offset[x];
            std::uint32_t a = half, r = half, g = half, b = half;
            for (int k = 0; k < taps_.count[x]; ++k) {
                const std::uint32_t p = s[k];
                a += w[k] * (p >> 24);
                r += w[k] * ((p >> 16) & 0xFF);
                g += w[k] * ((p >> 8) & 0xFF);
                b += w[k] * (p & 0xFF);
            }
            dst[0] = static_cast<std::uint16_t>(a >> shift);
            dst[1] = static_cast<std::uint16_t>(r >> shift);
            dst[2] = static_cast<std::uint16_t>(g >> shift);
            dst[3] = static_cast<std::uint16_t>(b >> shift);
        }
    }

    const Frame& src_;
    int width_;
    Taps taps_;
    std::vector<std::uint16_t> rows_[2];
    int index_[2] = {-1, -1};
    int last_ = 1;
    std::vector<std::uint32_t> premultiplied_;
};

} // namespace

Frame scaleArea(const Frame& src, int width, int height)
{
    Frame out = sized(src, width, height);
    if (out.pixels.empty() || !usable(src))
        return out;
    if (src.width == out.width && src.height == out.height) {
        out.pixels = src.pixels;
        return out;
    }

    AcrossRows across(src, out.width);
    const Taps down = makeTaps(src.height, out.height);
    const std::size_t channels = static_cast<std::size_t>(out.width) * 4;
    std::vector<std::uint64_t> acc(channels);
    constexpr int shift = kWeightBits + 8;
    for (int y = 0; y < out.height; ++y) {
        std::fill(acc.begin(), acc.end(), std::uint64_t{1} << (shift - 1));
        const std::uint32_t* w = down.weights.data() + down.offset[y];
        for (int k = 0; k < down.count[y]; ++k) {
            const std::uint16_t* m = across.row(down.start[y] + k);
            const std::uint64_t wk = w[k];
            for (std::size_t i = 0; i < channels; ++i)
                acc[i] += wk * m[i];
        }
        std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * out.width;
        for (int x = 0; x < out.width; ++x) {
            const std::uint64_t* c = acc.data() + static_cast<std::size_t>(x) * 4;
            const auto p = static_cast<std::uint32_t>((c[0] >> shift) << 24 | (c[1] >> shift) << 16 | (c[2] >> shift) << 8
                                                      | (c[3] >> shift));
            dst[x] = unpremultiply(p);
        }
    }
    return out;
}

Frame scaleDrop(const Frame& src, int width, int height)
{
    Frame out = sized(src, width, height);
    if (out.pixels.empty() || !usable(src))
        return out;
    // The source pixel under each destination pixel's centre.
    std::vector<int> columns(out.width);
    for (int x = 0; x < out.width; ++x)
        columns[x] = static_cast<int>((2 * static_cast<std::int64_t>(x) + 1) * src.width / (2 * static_cast<std::int64_t>(out.width)));
    for (int y = 0; y < out.height; ++y) {
        const auto sy = static_cast<std::size_t>((2 * static_cast<std::int64_t>(y) + 1) * src.height
                                                 / (2 * static_cast<std::int64_t>(out.height)));
        const std::uint32_t* row = src.pixels.data() + sy * src.width;
        std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * out.width;
        for (int x = 0; x < out.width; ++x)
            dst[x] = row[columns[x]];
    }
    return out;
}

} // namespace picture
