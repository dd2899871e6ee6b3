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
// then across, each destination pixel sums its few columns, all four
// channels at once, two columns per multiply. The result is within half a
// level of the exact mean plus a few 1/64ths. Pictures with transparent pixels are averaged
// premultiplied, so a transparent pixel's colour adds nothing.
//
// The source is taken a row at a time, top first (AreaScaler), so that a
// decoder can hand over each row as it makes it, while it is still in the
// cache, and never hold the whole picture at its own size.
#include "cover/picture/area_scaler.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace cover::picture {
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

// acc[i] = weight * bytes[i] and acc[i] += weight * bytes[i]: at most
// 2^14 * 255 in all, as the weights of one destination row sum to 2^14.
inline __attribute__((always_inline)) void weigh(std::uint32_t* __restrict acc, const std::uint8_t* __restrict bytes,
                                                 std::uint32_t weight, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        acc[i] = weight * bytes[i];
}

inline __attribute__((always_inline)) void
accumulate(std::uint32_t* __restrict acc, const std::uint8_t* __restrict bytes, std::uint32_t weight, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        acc[i] += weight * bytes[i];
}

// The column sums narrowed to 8.6: at most 255 * 64, so 16 bits hold them
// and the step across can multiply them in 16-bit lanes.
inline __attribute__((always_inline)) void narrow(const std::uint32_t* __restrict acc, std::uint16_t* __restrict column,
                                                  std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        column[i] = static_cast<std::uint16_t>((acc[i] + (1u << (kMidShift - 1))) >> kMidShift);
}

// The four channels of one pixel in one vector register.
typedef std::uint32_t Lanes __attribute__((vector_size(16)));
typedef std::uint8_t LaneBytes __attribute__((vector_size(16)));

constexpr Lanes kHalf = {1u << (kOutShift - 1), 1u << (kOutShift - 1), 1u << (kOutShift - 1), 1u << (kOutShift - 1)};

// One destination pixel across: `taps` columns of the row averaged down,
// summed in 8.20 fixed point (rounding half added).
inline __attribute__((always_inline)) Lanes sumAcross(const std::uint16_t* c, const std::uint32_t* w, int taps)
{
    Lanes v = kHalf;
    for (int k = 0; k < taps; ++k, c += 4)
        v += w[k] * Lanes{c[0], c[1], c[2], c[3]};
    return v;
}

// Opaque rows. Two neighbouring columns are multiplied by their two weights
// and added in one instruction, 16 bits by 16 into 32 (SSE2 has it, so every
// x86-64 does): a destination pixel over three source columns takes two.
#if defined(__SSE2__)
template <int P>
inline __attribute__((always_inline)) void opaqueAcross(const std::uint16_t* column, const Taps& t,
                                                        const std::uint32_t* pairs, int pairCount, std::uint8_t* dst,
                                                        int width)
{
    const __m128i half = _mm_set1_epi32(1 << (kOutShift - 1));
    const int n = P > 0 ? P : pairCount;
    for (int x = 0; x < width; ++x, dst += 4, pairs += pairCount) {
        const std::uint16_t* c = column + static_cast<std::size_t>(t.start[x]) * 4;
        __m128i v = half;
        for (int p = 0; p < n; ++p, c += 8) {
            // Columns k and k + 1, channel by channel: (k.0, k+1.0, k.1, ...).
            const __m128i two = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
            const __m128i paired = _mm_unpacklo_epi16(two, _mm_srli_si128(two, 8));
            v = _mm_add_epi32(v, _mm_madd_epi16(paired, _mm_set1_epi32(static_cast<int>(pairs[p]))));
        }
        v = _mm_srli_epi32(v, kOutShift);
        v = _mm_packus_epi16(_mm_packs_epi32(v, v), v);
        const int bytes = _mm_cvtsi128_si32(v);
        std::memcpy(dst, &bytes, 4);
    }
}
#else
// Where the low byte of a 32-bit lane lies in memory.
constexpr int kLowByte = std::endian::native == std::endian::little ? 0 : 3;

template <int P>
inline __attribute__((always_inline)) void opaqueAcross(const std::uint16_t* column, const Taps& t,
                                                        const std::uint32_t* grid, int, std::uint8_t* dst, int width)
{
    for (int x = 0; x < width; ++x, dst += 4, grid += t.most) {
        const Lanes v = sumAcross(column + static_cast<std::size_t>(t.start[x]) * 4, grid, t.most) >> kOutShift;
        // Each lane is at most 255 now: its low byte is the channel.
        LaneBytes bytes;
        std::memcpy(&bytes, &v, sizeof bytes);
        const LaneBytes low = __builtin_shufflevector(bytes, bytes, kLowByte, 4 + kLowByte, 8 + kLowByte, 12 + kLowByte,
                                                      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
        std::memcpy(dst, &low, 4);
    }
}
#endif

inline __attribute__((always_inline)) std::uint8_t unpremultiplied(std::uint32_t c, std::uint32_t a)
{
    // Both in 8.20 fixed point; colour over alpha, back to 0..255.
    if (a == 0)
        return 0;
    const std::uint64_t v = (static_cast<std::uint64_t>(c) * 255 + a / 2) / a;
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(v, 255));
}

// The weights across, laid out for the loops above: `grid` has `most` per
// destination pixel, zero beyond each one's count (loops of one fixed
// length, no unpredictable branch); `pairs` has them two by two in the low
// and high 16 bits of one word, `pairCount` words per destination pixel.
struct AcrossWeights {
    std::vector<std::uint32_t> grid;
    std::vector<std::uint32_t> pairs;
    int pairCount = 0;

    explicit AcrossWeights(const Taps& t)
        : grid(t.grid())
        , pairCount((t.most + 1) / 2)
    {
        pairs.assign(t.start.size() * static_cast<std::size_t>(pairCount), 0u);
        for (std::size_t j = 0; j < t.start.size(); ++j)
            for (int k = 0; k < t.most; ++k)
                pairs[j * pairCount + k / 2] |= grid[j * t.most + k] << (k % 2 ? 16 : 0);
    }
    // Columns a destination pixel may read beyond its first: the padding
    // after the last column, which has weight 0.
    int reach() const { return 2 * pairCount; }
};

// The loops below are plain C++; on x86-64 a second copy is compiled for
// AVX2 and chosen at load time where the processor has it, as the baseline
// instruction set lacks a 32-bit vector multiply and does the column sums at
// a quarter of the speed.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define PICTURE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define PICTURE_VECTOR_CLONES
#endif

// One source row into a destination row's column sums: the first row of its
// footprint starts them, the others add to them.
PICTURE_VECTOR_CLONES
void addRow(std::uint32_t* acc, const std::uint8_t* bytes, std::uint32_t weight, std::size_t n, bool first)
{
    if (first)
        weigh(acc, bytes, weight, n);
    else
        accumulate(acc, bytes, weight, n);
}

// A destination row from its column sums: narrowed, then across.
PICTURE_VECTOR_CLONES
void finishRow(const std::uint32_t* sums, std::uint16_t* column, std::size_t rowBytes, const Taps& across,
               const AcrossWeights& weights, std::uint8_t* dst, int width, bool mixed)
{
    narrow(sums, column, rowBytes);
    if (!mixed) {
#if defined(__SSE2__)
        const std::uint32_t* w = weights.pairs.data();
        const int n = weights.pairCount;
#else
        const std::uint32_t* w = weights.grid.data();
        const int n = across.most;
#endif
        switch (weights.pairCount) {
        case 1: opaqueAcross<1>(column, across, w, n, dst, width); break;
        case 2: opaqueAcross<2>(column, across, w, n, dst, width); break;
        default: opaqueAcross<0>(column, across, w, n, dst, width); break;
        }
        return;
    }
    // Back from premultiplied: colour over the averaged alpha.
    for (int x = 0; x < width; ++x, dst += 4) {
        const Lanes v = sumAcross(column + static_cast<std::size_t>(across.start[x]) * 4,
                                  weights.grid.data() + static_cast<std::size_t>(x) * across.most, across.most)
            - kHalf;
        const std::uint32_t a = v[kAlphaByte];
        for (int b = 0; b < 4; ++b)
            dst[b] =
                b == kAlphaByte ? static_cast<std::uint8_t>((a + kHalf[0]) >> kOutShift) : unpremultiplied(v[b], a);
    }
}

// A grey destination row: one channel across, then copied into red, green
// and blue.
PICTURE_VECTOR_CLONES
void finishGreyRow(const std::uint32_t* sums, std::uint16_t* column, std::size_t rowBytes, const Taps& across,
                   const AcrossWeights& weights, std::uint32_t* dst, int width)
{
    narrow(sums, column, rowBytes);
    const std::uint32_t* w = weights.grid.data();
    for (int x = 0; x < width; ++x, w += across.most) {
        const std::uint16_t* c = column + across.start[x];
        std::uint32_t v = kHalf[0];
        for (int k = 0; k < across.most; ++k)
            v += w[k] * c[k];
        dst[x] = 0xFF000000u | (v >> kOutShift) * 0x010101u;
    }
}

} // namespace

struct AreaScaler::Plan {
    Taps down, across;
    AcrossWeights weights;
    std::vector<std::uint16_t> column; // the row being finished, narrowed, padded

    Plan(int sourceWidth, int sourceHeight, int width, int height)
        : down(makeTaps(sourceHeight, height))
        , across(makeTaps(sourceWidth, width))
        , weights(across)
        , column((static_cast<std::size_t>(sourceWidth) + static_cast<std::size_t>(weights.reach())) * 4, 0)
    {
    }
};

AreaScaler::AreaScaler(int sourceWidth, int sourceHeight, int width, int height, Source source)
    : sourceWidth_(std::max(0, sourceWidth))
    , sourceHeight_(std::max(0, sourceHeight))
    , grey_(source == Source::Grey)
{
    out_.width = std::max(0, width);
    out_.height = std::max(0, height);
    out_.pixels.assign(static_cast<std::size_t>(out_.width) * static_cast<std::size_t>(out_.height), 0u);
    if (out_.pixels.empty() || sourceWidth_ == 0 || sourceHeight_ == 0)
        return;
    plan_ = std::make_unique<Plan>(sourceWidth_, sourceHeight_, out_.width, out_.height);
    for (auto& sums : sums_)
        sums.assign(static_cast<std::size_t>(sourceWidth_) * (grey_ ? 1 : 4), 0u);
    scratch_.resize(static_cast<std::size_t>(sourceWidth_));
}

AreaScaler::~AreaScaler() = default;

void AreaScaler::push(const std::uint32_t* row)
{
    if (!plan_ || grey_ || rowsIn_ >= sourceHeight_)
        return;
    // A row with transparent pixels comes premultiplied.
    const bool opaque = (allBits(row, sourceWidth_) >> 24) == 0xFF;
    if (!opaque)
        std::transform(row, row + sourceWidth_, scratch_.begin(), premultiply);
    feed(reinterpret_cast<const std::uint8_t*>(opaque ? row : scratch_.data()), opaque);
}

void AreaScaler::pushGrey(const std::uint8_t* row)
{
    if (!plan_ || !grey_ || rowsIn_ >= sourceHeight_)
        return;
    feed(row, true);
}

void AreaScaler::feed(const std::uint8_t* bytes, bool opaque)
{
    const int i = rowsIn_++;
    const std::size_t rowBytes = static_cast<std::size_t>(sourceWidth_) * (grey_ ? 1 : 4);

    // The destination rows whose footprint holds row i: at most the one
    // carried over from earlier rows and those that start here. Rows y and
    // y + 1 take turns with the two sets of sums.
    const Taps& down = plan_->down;
    for (int y = nextRow_; y < out_.height && down.start[y] <= i; ++y) {
        const int k = i - down.start[y];
        const std::size_t slot = static_cast<std::size_t>(y) & 1;
        mixed_[slot] = (k == 0 ? false : mixed_[slot]) || !opaque;
        addRow(sums_[slot].data(), bytes, down.weights[static_cast<std::size_t>(down.offset[y] + k)], rowBytes, k == 0);
        if (k + 1 < down.count[y])
            break; // it goes on below: no later row starts here
        std::uint32_t* dst = out_.pixels.data() + static_cast<std::size_t>(y) * out_.width;
        if (grey_)
            finishGreyRow(sums_[slot].data(), plan_->column.data(), rowBytes, plan_->across, plan_->weights, dst,
                          out_.width);
        else
            finishRow(sums_[slot].data(), plan_->column.data(), rowBytes, plan_->across, plan_->weights,
                      reinterpret_cast<std::uint8_t*>(dst), out_.width, mixed_[slot]);
        nextRow_ = y + 1;
    }
}

void AreaScaler::endTransparent()
{
    if (!plan_ || grey_ || rowsIn_ == 0 || rowsIn_ >= sourceHeight_ || nextRow_ >= out_.height)
        return;
    // Only a destination row already begun needs the rest of its footprint;
    // one that no row reached is all transparent, as it stands.
    if (plan_->down.start[nextRow_] >= rowsIn_)
        return;
    const std::vector<std::uint32_t> clear(static_cast<std::size_t>(sourceWidth_), 0u);
    const int row = nextRow_;
    while (nextRow_ == row && rowsIn_ < sourceHeight_)
        push(clear.data());
}

Frame AreaScaler::take()
{
    plan_.reset();
    return std::move(out_);
}

Frame scaleArea(const Frame& src, int width, int height)
{
    if (!usable(src))
        return sized(src, width, height);
    if (src.width == width && src.height == height)
        return src;
    AreaScaler scaler(src.width, src.height, width, height);
    for (int y = 0; y < src.height; ++y)
        scaler.push(src.pixels.data() + static_cast<std::size_t>(y) * src.width);
    Frame out = scaler.take();
    out.delayMs = src.delayMs;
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
        columns[x] = static_cast<int>((2 * static_cast<std::int64_t>(x) + 1) * src.width
                                      / (2 * static_cast<std::int64_t>(out.width)));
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

} // namespace cover::picture
