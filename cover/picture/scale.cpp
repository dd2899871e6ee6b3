// Resampling for drawing a picture at another size.
//
// The area average is separable. Along one axis, a source of S pixels onto D
// pixels: destination pixel j covers the source span [j*S/D, (j+1)*S/D). In
// units of 1/D, source pixel i is [i*D, (i+1)*D) and j is [j*S, (j+1)*S), so
// every overlap is an exact integer and the weight of i in j is overlap/S.
// Weights are rounded from running totals to 20-bit fixed point, so they sum
// to exactly 1 and rounding does not pile up over a long footprint.
//
// Each destination row is made in two steps: first down, the source rows under
// it are summed byte by byte with integer weights (a plain loop over bytes
// that the compiler turns into vector code); then across, that one row is
// averaged per pixel in floating point. Pictures with transparent pixels are
// averaged premultiplied, so a transparent pixel's colour adds nothing.
#include "cover/picture/picture.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace picture {
namespace {

constexpr int kWeightBits = 20;
constexpr std::int64_t kOne = std::int64_t{1} << kWeightBits;
// Where the alpha byte of a 0xAARRGGBB pixel lies in memory.
constexpr int kAlphaByte = std::endian::native == std::endian::little ? 3 : 0;

struct Taps {
    std::vector<int> start; // first source pixel of each destination pixel
    std::vector<int> count; // source pixels it covers
    std::vector<int> offset; // its first weight in `weights`
    std::vector<std::uint32_t> weights; // 20-bit fixed point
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

// Source rows as bytes, premultiplied where a row has transparent pixels.
class SourceRows {
public:
    explicit SourceRows(const Frame& src)
        : src_(src), opaque_(static_cast<std::size_t>(src.height), kUnknown), scratch_(static_cast<std::size_t>(src.width))
    {
    }

    // Sets `mixed` when the row has transparent pixels (and so comes premultiplied).
    const std::uint8_t* row(int y, bool& mixed)
    {
        const std::uint32_t* in = src_.pixels.data() + static_cast<std::size_t>(y) * src_.width;
        auto& state = opaque_[static_cast<std::size_t>(y)];
        if (state == kUnknown)
            state = std::all_of(in, in + src_.width, [](std::uint32_t p) { return (p >> 24) == 0xFF; }) ? kOpaque : kMixed;
        if (state == kOpaque)
            return reinterpret_cast<const std::uint8_t*>(in);
        mixed = true;
        std::transform(in, in + src_.width, scratch_.begin(), premultiply);
        return reinterpret_cast<const std::uint8_t*>(scratch_.data());
    }

private:
    enum : std::uint8_t { kUnknown, kOpaque, kMixed };
    const Frame& src_;
    std::vector<std::uint8_t> opaque_;
    std::vector<std::uint32_t> scratch_;
};

// acc[i] += weight * bytes[i]: at most 2^20 * 255 per step, and the weights
// of one destination row sum to 2^20, so 32 bits never overflow.
void accumulate(std::uint32_t* __restrict acc, const std::uint8_t* __restrict bytes, std::uint32_t weight, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        acc[i] += weight * bytes[i];
}

std::uint8_t toByte(float v)
{
    return static_cast<std::uint8_t>(std::clamp(v + 0.5f, 0.0f, 255.0f));
}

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

    const Taps down = makeTaps(src.height, out.height);
    const Taps across = makeTaps(src.width, out.width);
    std::vector<float> acrossWeights(across.weights.size());
    std::transform(across.weights.begin(), across.weights.end(), acrossWeights.begin(),
                   [](std::uint32_t w) { return static_cast<float>(w) / static_cast<float>(kOne); });

    SourceRows rows(src);
    const std::size_t rowBytes = static_cast<std::size_t>(src.width) * 4;
    std::vector<std::uint32_t> acc(rowBytes);
    std::vector<float> column(rowBytes); // one row averaged down, 0..255 per byte
    constexpr float kScale = 1.0f / static_cast<float>(kOne);
    for (int y = 0; y < out.height; ++y) {
        std::fill(acc.begin(), acc.end(), 0u);
        const std::uint32_t* w = down.weights.data() + down.offset[y];
        bool mixed = false;
        for (int k = 0; k < down.count[y]; ++k)
            accumulate(acc.data(), rows.row(down.start[y] + k, mixed), w[k], rowBytes);
        for (std::size_t i = 0; i < rowBytes; ++i)
            column[i] = static_cast<float>(acc[i]) * kScale;

        auto* dst = reinterpret_cast<std::uint8_t*>(out.pixels.data() + static_cast<std::size_t>(y) * out.width);
        for (int x = 0; x < out.width; ++x, dst += 4) {
            const float* c = column.data() + static_cast<std::size_t>(across.start[x]) * 4;
            const float* wx = acrossWeights.data() + across.offset[x];
            float v[4] = {0, 0, 0, 0};
            for (int k = 0; k < across.count[x]; ++k, c += 4)
                for (int b = 0; b < 4; ++b)
                    v[b] += wx[k] * c[b];
            if (mixed) {
                // Back from premultiplied: colour over the averaged alpha.
                const float a = v[kAlphaByte];
                for (int b = 0; b < 4; ++b)
                    if (b != kAlphaByte)
                        v[b] = a > 0.0f ? std::min(255.0f, v[b] * 255.0f / a) : 0.0f;
            }
            for (int b = 0; b < 4; ++b)
                dst[b] = toByte(v[b]);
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
