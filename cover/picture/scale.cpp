// Resampling for drawing a picture at another size.
//
// The area average is separable. Along one axis, a source of S pixels onto D
// pixels: destination pixel j covers the source span [j*S/D, (j+1)*S/D). In
// units of 1/D, source pixel i is [i*D, (i+1)*D) and j is [j*S, (j+1)*S), so
// every overlap is an exact integer and the weight of i in j is overlap/S.
// Weights are rounded from running totals to 14-bit fixed point, so they sum
// to exactly 1 and rounding does not pile up over a long footprint.
//
// Each destination row is made in two steps, all in integers: first down, the
// source rows under it are summed byte by byte (a plain loop over bytes that
// the compiler turns into vector code) and kept with six fractional bits;
// then across, each destination pixel sums its few columns with all four
// channels in one vector. The result is within half a level of the exact
// mean plus a few 1/64ths. Pictures with transparent pixels are averaged
// premultiplied, so a transparent pixel's colour adds nothing.
#include "cover/picture/picture.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace picture {
namespace {

constexpr int kWeightBits = 14;
constexpr std::int64_t kOne = std::int64_t{1} << kWeightBits;
// Fractional bits kept between the two steps: a column sum of bytes times
// 14-bit weights is narrowed to 8.6, so the second step's sums of 8.6 values
// times 14-bit weights (at most 255 * 2^20) fit 32 bits.
constexpr int kMidShift = kWeightBits - 6;
constexpr int kOutShift = kWeightBits + 6;
// Where the alpha byte of a 0xAARRGGBB pixel lies in memory.
constexpr int kAlphaByte = std::endian::native == std::endian::little ? 3 : 0;
// Where the low byte of a 32-bit lane lies in memory.
constexpr int kLowByte = std::endian::native == std::endian::little ? 0 : 3;

struct Taps {
    std::vector<int> start; // first source pixel of each destination pixel
    std::vector<int> count; // source pixels it covers
    std::vector<int> offset; // its first weight in `weights`
    std::vector<std::uint32_t> weights; // 14-bit fixed point
    int most = 0; // the largest count

    // The weights as a table of `most` per destination pixel, zero beyond
    // each one's count: loops of one fixed length, no unpredictable branch.
    std::vector<std::uint32_t> grid() const
    {
        std::vector<std::uint32_t> g(start.size() * static_cast<std::size_t>(most), 0u);
        for (std::size_t j = 0; j < start.size(); ++j)
            std::copy_n(weights.begin() + offset[j], count[j], g.begin() + static_cast<std::ptrdiff_t>(j * most));
        return g;
    }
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
        t.most = std::max(t.most, t.count[j]);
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

// The pixels ANDed together: a loop without an early exit, which the
// compiler turns into vector code.
inline __attribute__((always_inline)) std::uint32_t allBits(const std::uint32_t* p, int n)
{
    std::uint32_t bits = ~0u;
    for (int i = 0; i < n; ++i)
        bits &= p[i];
    return bits;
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
            state = (allBits(in, src_.width) >> 24) == 0xFF ? kOpaque : kMixed;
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

// acc[i] = weight * bytes[i] and acc[i] += weight * bytes[i]: at most
// 2^14 * 255 in all, as the weights of one destination row sum to 2^14.
inline __attribute__((always_inline)) void weigh(std::uint32_t* __restrict acc, const std::uint8_t* __restrict bytes, std::uint32_t weight, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        acc[i] = weight * bytes[i];
}

inline __attribute__((always_inline)) void accumulate(std::uint32_t* __restrict acc, const std::uint8_t* __restrict bytes, std::uint32_t weight, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        acc[i] += weight * bytes[i];
}

inline __attribute__((always_inline)) void narrow(std::uint32_t* acc, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        acc[i] = (acc[i] + (1u << (kMidShift - 1))) >> kMidShift;
}

// The four channels of one pixel in one vector register.
typedef std::uint32_t Lanes __attribute__((vector_size(16)));
typedef std::uint8_t LaneBytes __attribute__((vector_size(16)));

inline __attribute__((always_inline)) Lanes lanesAt(const std::uint32_t* p)
{
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

constexpr Lanes kHalf = {1u << (kOutShift - 1), 1u << (kOutShift - 1), 1u << (kOutShift - 1), 1u << (kOutShift - 1)};

// One destination pixel across: K columns of the row averaged down (K known
// at compile time, or `taps` when K is 0), still in 8.20 fixed point.
template <int K>
inline __attribute__((always_inline)) Lanes sumAcross(const std::uint32_t* c, const std::uint32_t* w, int taps)
{
    Lanes v = kHalf;
    const int n = K > 0 ? K : taps;
    for (int k = 0; k < n; ++k, c += 4)
        v += w[k] * lanesAt(c);
    return v;
}

template <int K>
inline __attribute__((always_inline)) void opaqueAcross(const std::uint32_t* column, const Taps& t,
                                                        const std::uint32_t* grid, std::uint8_t* dst, int width)
{
    for (int x = 0; x < width; ++x, dst += 4, grid += t.most) {
        const Lanes v = sumAcross<K>(column + static_cast<std::size_t>(t.start[x]) * 4, grid, t.most) >> kOutShift;
        // Each lane is at most 255 now: its low byte is the channel.
        LaneBytes bytes;
        std::memcpy(&bytes, &v, sizeof bytes);
        const LaneBytes low = __builtin_shufflevector(bytes, bytes, kLowByte, 4 + kLowByte, 8 + kLowByte,
                                                        12 + kLowByte, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        std::memcpy(dst, &low, 4);
    }
}

inline __attribute__((always_inline)) std::uint8_t unpremultiplied(std::uint32_t c, std::uint32_t a)
{
    // Both in 8.20 fixed point; colour over alpha, back to 0..255.
    if (a == 0)
        return 0;
    const std::uint64_t v = (static_cast<std::uint64_t>(c) * 255 + a / 2) / a;
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(v, 255));
}

// The two steps for every destination row. The loops are plain C++; on
// x86-64 a second copy is compiled for AVX2 and chosen at load time where the
// processor has it, as the baseline instruction set lacks a 32-bit vector
// multiply and does the column sums at a quarter of the speed.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
__attribute__((target_clones("avx2", "default")))
#endif
void areaRows(const Frame& src, Frame& out, const Taps& down, const Taps& across)
{
    SourceRows rows(src);
    const std::size_t rowBytes = static_cast<std::size_t>(src.width) * 4;
    // One row averaged down, 8.6 per byte; padded so that every destination
    // pixel may read `most` columns (the padding has weight 0).
    std::vector<std::uint32_t> column(rowBytes + static_cast<std::size_t>(across.most) * 4, 0u);
    const std::vector<std::uint32_t> grid = across.grid();
    for (int y = 0; y < out.height; ++y) {
        const std::uint32_t* w = down.weights.data() + down.offset[y];
        bool mixed = false;
        weigh(column.data(), rows.row(down.start[y], mixed), w[0], rowBytes);
        for (int k = 1; k < down.count[y]; ++k)
            accumulate(column.data(), rows.row(down.start[y] + k, mixed), w[k], rowBytes);
        narrow(column.data(), rowBytes);

        auto* dst = reinterpret_cast<std::uint8_t*>(out.pixels.data() + static_cast<std::size_t>(y) * out.width);
        if (!mixed) {
            switch (across.most) {
            case 1: opaqueAcross<1>(column.data(), across, grid.data(), dst, out.width); break;
            case 2: opaqueAcross<2>(column.data(), across, grid.data(), dst, out.width); break;
            case 3: opaqueAcross<3>(column.data(), across, grid.data(), dst, out.width); break;
            case 4: opaqueAcross<4>(column.data(), across, grid.data(), dst, out.width); break;
            default: opaqueAcross<0>(column.data(), across, grid.data(), dst, out.width); break;
            }
            continue;
        }
        // Back from premultiplied: colour over the averaged alpha.
        for (int x = 0; x < out.width; ++x, dst += 4) {
            const Lanes v = sumAcross<0>(column.data() + static_cast<std::size_t>(across.start[x]) * 4,
                                         grid.data() + static_cast<std::size_t>(x) * across.most, across.most)
                - kHalf;
            const std::uint32_t a = v[kAlphaByte];
            for (int b = 0; b < 4; ++b)
                dst[b] = b == kAlphaByte ? static_cast<std::uint8_t>((a + kHalf[0]) >> kOutShift)
                                         : unpremultiplied(v[b], a);
        }
    }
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
    areaRows(src, out, makeTaps(src.height, out.height), makeTaps(src.width, out.width));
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
