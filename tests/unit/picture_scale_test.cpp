#include "cover/picture/area_scaler.h"
#include "cover/picture/picture.h"
#include "picture_test_util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using cover::picture::Frame;
using picture_test::pixels;

namespace {

Frame greyRow(const std::vector<int>& values)
{
    Frame f{static_cast<int>(values.size()), 1, {}, 0};
    for (const int v : values)
        f.pixels.push_back(0xFF000000u | static_cast<std::uint32_t>(v) * 0x010101u);
    return f;
}

Frame randomFrame(int w, int h, std::mt19937& random)
{
    Frame f{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * h), 0};
    for (auto& p : f.pixels)
        p = 0xFF000000u | (random() & 0xFFFFFF);
    return f;
}

// The exact area average, in doubles: destination pixel (x, y) is the mean of
// the source over [x*sw/dw, (x+1)*sw/dw) x [y*sh/dh, (y+1)*sh/dh).
double exactChannel(const Frame& src, int dw, int dh, int x, int y, int shift)
{
    const double x0 = double(x) * src.width / dw, x1 = double(x + 1) * src.width / dw;
    const double y0 = double(y) * src.height / dh, y1 = double(y + 1) * src.height / dh;
    double sum = 0;
    for (int sy = int(y0); sy < src.height && sy < y1; ++sy) {
        const double cy = std::min<double>(sy + 1, y1) - std::max<double>(sy, y0);
        for (int sx = int(x0); sx < src.width && sx < x1; ++sx) {
            const double cx = std::min<double>(sx + 1, x1) - std::max<double>(sx, x0);
            sum += cx * cy * ((src.pixels[std::size_t(sy) * src.width + sx] >> shift) & 0xFF);
        }
    }
    return sum / ((x1 - x0) * (y1 - y0));
}

} // namespace

TEST(PictureScale, AreaAverageOfKnownPatterns)
{
    // 3 -> 2: the middle pixel is split in thirds between both.
    EXPECT_EQ(pixels(cover::picture::scaleArea(greyRow({0, 90, 180}), 2, 1)), pixels(greyRow({30, 150})));
    // 4 -> 2 and 4 -> 1: plain means.
    EXPECT_EQ(pixels(cover::picture::scaleArea(greyRow({0, 100, 200, 250}), 2, 1)), pixels(greyRow({50, 225})));
    EXPECT_EQ(pixels(cover::picture::scaleArea(greyRow({0, 100, 200, 252}), 1, 1)), pixels(greyRow({138})));
    // A 2x2 checkerboard of black and white averages to mid grey.
    const Frame checker{2, 2, {0xFF000000, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF000000}, 0};
    EXPECT_EQ(pixels(cover::picture::scaleArea(checker, 1, 1)), pixels(greyRow({128})));
    // 2 -> 4: each source pixel covers two destination pixels whole.
    EXPECT_EQ(pixels(cover::picture::scaleArea(greyRow({10, 200}), 4, 1)), pixels(greyRow({10, 10, 200, 200})));
    // 2 -> 3: the middle one straddles both halves.
    EXPECT_EQ(pixels(cover::picture::scaleArea(greyRow({0, 240}), 3, 1)), pixels(greyRow({0, 120, 240})));
}

TEST(PictureScale, AreaAverageStaysWithinALevelOfTheExactMean)
{
    std::mt19937 random(11);
    struct Case {
        int sw, sh, dw, dh;
    };
    const Case cases[] = {
        {100, 75, 55, 45}, {64, 64, 7, 9}, {1000, 3, 3, 2}, {17, 13, 40, 29}, {30, 20, 30, 7}, {5, 5, 1, 1},
    };
    for (const auto& c : cases) {
        const Frame src = randomFrame(c.sw, c.sh, random);
        const Frame out = cover::picture::scaleArea(src, c.dw, c.dh);
        ASSERT_EQ(out.width, c.dw);
        ASSERT_EQ(out.height, c.dh);
        double worst = 0;
        for (int y = 0; y < c.dh; ++y)
            for (int x = 0; x < c.dw; ++x)
                for (const int shift : {0, 8, 16}) {
                    const double have = (out.pixels[std::size_t(y) * c.dw + x] >> shift) & 0xFF;
                    worst = std::max(worst, std::abs(have - exactChannel(src, c.dw, c.dh, x, y, shift)));
                }
        EXPECT_LE(worst, 1.0) << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh;
    }
}

TEST(PictureScale, TransparentPixelsLendNoColour)
{
    // Opaque red beside transparent green: half-covered red, not brown.
    const Frame f{2, 1, {0xFFFF0000u, 0x0000FF00u}, 0};
    EXPECT_EQ(pixels(cover::picture::scaleArea(f, 1, 1)), (std::vector<std::uint32_t>{0x80FF0000u}));
    // Fully transparent stays fully transparent.
    const Frame clear{2, 2, {0, 0, 0, 0x00FFFFFFu}, 0};
    EXPECT_EQ(pixels(cover::picture::scaleArea(clear, 1, 1)), (std::vector<std::uint32_t>{0u}));
}

TEST(PictureScale, DropKeepsWholeRowsAndColumns)
{
    const Frame row = greyRow({0, 10, 20, 30});
    EXPECT_EQ(pixels(cover::picture::scaleDrop(row, 2, 1)), pixels(greyRow({10, 30})));
    EXPECT_EQ(pixels(cover::picture::scaleDrop(row, 8, 1)), pixels(greyRow({0, 0, 10, 10, 20, 20, 30, 30})));
    const Frame column{1, 3, {1, 2, 3}, 0};
    EXPECT_EQ(pixels(cover::picture::scaleDrop(column, 2, 2)), (std::vector<std::uint32_t>{1, 1, 3, 3}));
}

TEST(PictureScale, EmptyAndOddInputsGiveSafeResults)
{
    const Frame row = greyRow({1, 2});
    for (const auto scale : {cover::picture::scaleArea, cover::picture::scaleDrop}) {
        EXPECT_TRUE(scale(row, 0, 5).pixels.empty());
        EXPECT_TRUE(scale(row, -3, 5).pixels.empty());
        const Frame broken{3, 3, {1, 2}, 0}; // fewer pixels than its size
        EXPECT_EQ(pixels(scale(broken, 2, 1)), (std::vector<std::uint32_t>{0, 0}));
        const Frame delayed{1, 1, {7}, 120};
        EXPECT_EQ(scale(delayed, 2, 2).delayMs, 120);
    }
}

TEST(PictureScale, RowByRowAsADecoderFeedsIt)
{
    std::mt19937 random(5);
    const Frame src = randomFrame(40, 30, random);
    // Fed whole, the scaler is scaleArea; rows after the last are ignored.
    cover::picture::AreaScaler whole(40, 30, 17, 11);
    for (int y = 0; y < 30; ++y)
        whole.push(src.pixels.data() + static_cast<std::size_t>(y) * 40);
    whole.push(src.pixels.data());
    EXPECT_EQ(pixels(whole.take()), pixels(cover::picture::scaleArea(src, 17, 11)));

    // A source that ends early (a file cut short) leaves the rows it never
    // reached transparent black.
    cover::picture::AreaScaler half(40, 30, 10, 10);
    for (int y = 0; y < 15; ++y)
        half.push(src.pixels.data() + static_cast<std::size_t>(y) * 40);
    const Frame out = half.take();
    EXPECT_NE(out.pixels[4 * 10], 0u);
    for (int y = 5; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(out.pixels[static_cast<std::size_t>(y) * 10 + x], 0u) << x << "," << y;

    // Grey rows come out grey in all three channels, opaque.
    const std::vector<std::uint8_t> grey = {0, 90, 180, 30, 120, 210};
    cover::picture::AreaScaler g(3, 2, 2, 1, cover::picture::AreaScaler::Source::Grey);
    g.pushGrey(grey.data());
    g.pushGrey(grey.data() + 3);
    EXPECT_EQ(pixels(g.take()), pixels(greyRow({45, 165}))); // (30+60)/2, (150+180)/2
}
