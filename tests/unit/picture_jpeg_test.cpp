/*
 * Tests the JPEG path of cover::picture::decode on files that jpeg_test::makeJpeg encodes from a
 * JpegSpec, whose sample callback returns each channel's value at (x, y), and on corpus files.
 * Because JPEG is lossy, pixels are checked with near per channel, while paths that should agree
 * exactly are compared to the bit. The tests cover colour, grey and CMYK conversion, whole-buffer
 * decoding against detail::decodeJpegInBlocks, truncated files, DCT reduction chosen from
 * minWidth/minHeight, fitting with fitWidth/fitHeight against scaleArea, named errors and
 * EXIF-turned photos.
 */
#include "cover/picture/decoders.h"
#include "cover/picture/picture.h"
#include "jpeg_test_util.h"
#include "picture_test_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

extern "C" {
#include <jpeglib.h>
}

using cover::picture::Error;
using namespace picture_test;
using jpeg_test::JpegSpec;
using jpeg_test::makeJpeg;

namespace {

// Each channel within `tolerance` of the wanted colour (JPEG is lossy).
::testing::AssertionResult near(std::uint32_t have, std::uint32_t want, int tolerance = 6)
{
    // All four bytes are checked, alpha included; with the default tolerance, 0xFFFA0003 passes
    // against 0xFFFF0000 because the channel differences are 5 and 3.
    for (int shift = 0; shift < 32; shift += 8) {
        const int h = static_cast<int>((have >> shift) & 0xFF), w = static_cast<int>((want >> shift) & 0xFF);
        if (std::abs(h - w) > tolerance)
            return ::testing::AssertionFailure() << std::hex << "have 0x" << have << ", want 0x" << want;
    }
    return ::testing::AssertionSuccess();
}

// Quadrants: red, green / blue, white.
int quadrant(int x, int y, int c, int w, int h)
{
    static const int colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    // The bottom half adds 2 and the right half adds 1, so in a 32x32 image (27, 4) takes index 1,
    // green, and (4, 27) takes index 2, blue.
    return colours[(y >= h / 2) * 2 + (x >= w / 2)][c];
}

} // namespace

TEST(PictureJpeg, ColourGreyAndCmykComeOutAsRgb)
{
    JpegSpec colour;
    colour.width = 32;
    colour.height = 32;
    colour.sample = [](int x, int y, int c) { return quadrant(x, y, c, 32, 32); };
    auto r = cover::picture::decode(makeJpeg(colour));
    ASSERT_TRUE(r.picture) << cover::picture::toString(r.error);
    EXPECT_EQ(r.picture->kind, cover::picture::Kind::Jpeg);
    const auto& f = r.picture->frames[0];
    // The sample points 4 and 27 lie well away from the borders at 16, where chroma subsampling
    // blurs the colours together.
    EXPECT_TRUE(near(pixel(f, 4, 4), 0xFFFF0000));
    EXPECT_TRUE(near(pixel(f, 27, 4), 0xFF00FF00));
    EXPECT_TRUE(near(pixel(f, 4, 27), 0xFF0000FF));
    EXPECT_TRUE(near(pixel(f, 27, 27), 0xFFFFFFFF));

    JpegSpec grey;
    grey.components = 1;
    grey.space = JCS_GRAYSCALE;
    grey.sample = [](int, int, int) { return 100; };
    r = cover::picture::decode(makeJpeg(grey));
    ASSERT_TRUE(r.picture) << cover::picture::toString(r.error);
    // 100 is 0x64 in each channel; grey has no chroma loss, so a tolerance of 1 is enough.
    EXPECT_TRUE(near(pixel(r.picture->frames[0], 3, 3), 0xFF646464, 1));

    // CMYK as the common tools store it, inverted (no cyan ink, full
    // magenta and yellow, no black is red), with or without an Adobe marker.
    for (const bool adobe : {true, false}) {
        JpegSpec cmyk;
        cmyk.components = 4;
        cmyk.space = JCS_CMYK;
        cmyk.adobeMarker = adobe;
        // Values are inverted, so 255 means no ink: the left 8 columns (C 255, M 0, Y 0, K 255)
        // give red, and the rest (C 0, M 255, Y 255, K 128) give about half-dark cyan, 0x008080.
        cmyk.sample = [](int x, int, int c) {
            return (x < 8 ? std::vector<int>{255, 0, 0, 255} : std::vector<int>{0, 255, 255, 128})[c];
        };
        r = cover::picture::decode(makeJpeg(cmyk));
        ASSERT_TRUE(r.picture) << cover::picture::toString(r.error);
        EXPECT_TRUE(near(pixel(r.picture->frames[0], 3, 3), 0xFFFF0000)) << (adobe ? "Adobe" : "no Adobe marker");
        // Full cyan, half black: a dark cyan.
        EXPECT_TRUE(near(pixel(r.picture->frames[0], 12, 3), 0xFF008080)) << (adobe ? "Adobe" : "no Adobe marker");
    }
}

// The whole file goes to libjpeg at once; that changes no pixel against
// the 4096-byte blocks it used to get, whole or cut short.
TEST(PictureJpeg, TheWholeBufferGivesThePixelsOfBlocks)
{
    for (const bool progressive : {false, true}) {
        JpegSpec s;
        s.width = 300;
        s.height = 200;
        s.progressive = progressive;
        s.sample = [](int x, int y, int c) { return (x * 7 + y * 13 + c * 50 + (x * y) % 17) % 256; };
        const Bytes full = makeJpeg(s);
        // Over three 4096-byte blocks, so the block path really feeds libjpeg in several pieces.
        ASSERT_GT(full.size(), 3 * 4096u);
        // The halved size is a truncated file; both paths must give the same partial pixels.
        for (const std::size_t size : {full.size(), full.size() / 2}) {
            const base::ByteView bytes(full.data(), size);
            for (const bool fit : {false, true}) {
                cover::picture::Options o;
                // The test uses 0 for no fitting and 50 for fitting, so each size is compared both
                // unfitted and fitted.
                o.fitWidth = o.fitHeight = fit ? 50 : 0;
                const auto whole = cover::picture::decode(bytes, o);
                const auto blocks = cover::picture::detail::decodeJpegInBlocks(bytes, o, 4096);
                ASSERT_TRUE(whole.picture && blocks.picture);
                EXPECT_EQ(whole.picture->frames[0].pixels, blocks.picture->frames[0].pixels)
                    << (progressive ? "progressive, " : "baseline, ") << size << " bytes" << (fit ? ", fitted" : "");
            }
        }
    }
}

TEST(PictureJpeg, AFileCutShortShowsWhatWasReconstructed)
{
    for (const bool progressive : {false, true}) {
        // Texture, so that most of the file is coded picture, not tables.
        JpegSpec s;
        s.width = s.height = 128;
        s.progressive = progressive;
        // The quadrant colour is scaled down by 7/8 and a 0-31 texture is added on top, so the red
        // quadrant keeps about 217-248 red; hence the tolerance of 40 at (4, 4).
        s.sample = [](int x, int y, int c) { return quadrant(x, y, c, 128, 128) / 8 * 7 + (x * 7 + y * 13 + c) % 32; };
        Bytes b = makeJpeg(s);
        // With two thirds of the file left, the top-left area is expected to be decoded, while the
        // reported size stays 128x128.
        b.resize(b.size() * 2 / 3);
        const auto r = cover::picture::decode(b);
        ASSERT_TRUE(r.picture) << (progressive ? "progressive: " : "baseline: ") << cover::picture::toString(r.error);
        EXPECT_EQ(r.picture->width, 128);
        EXPECT_EQ(r.picture->frames[0].height, 128);
        EXPECT_TRUE(near(pixel(r.picture->frames[0], 4, 4), 0xFFFF0000, 40));
    }
}

TEST(PictureJpeg, ScalesDownInTheDctWhileCoveringTheWantedSize)
{
    JpegSpec s;
    s.width = 64;
    s.height = 48;
    s.sample = [](int x, int y, int c) { return quadrant(x, y, c, 64, 48); };
    const Bytes b = makeJpeg(s);
    struct Case {
        int minWidth, minHeight, wantWidth, wantHeight;
    };
    // Only the scales 1, 1/2, 1/4 and 1/8 are taken, the smallest that still covers both minima. A
    // minimum width of 17 rules out 1/4 (16 px), so 1/2 gives 32x24. A minimum of 33 rules out
    // 1/2, so the full size stays. A minimum of 1x1 reaches 1/8, which is 8x6.
    const Case cases[] = {
        {0, 0, 64, 48},
        {16, 12, 16, 12},
        {8, 6, 8, 6},
        {1, 1, 8, 6},
        {64, 48, 64, 48},
        // Only whole halvings: 3/8 would cover these, 1/2 is taken.
        {17, 0, 32, 24},
        {0, 13, 32, 24},
        {33, 0, 64, 48},
        {100, 100, 64, 48}, // never enlarged
    };
    for (const auto& c : cases) {
        cover::picture::Options o;
        o.minWidth = c.minWidth;
        o.minHeight = c.minHeight;
        const auto r = cover::picture::decode(b, o);
        ASSERT_TRUE(r.picture);
        // The picture keeps the natural 64x48, and only the frame holds the reduced size.
        EXPECT_EQ(r.picture->width, 64);
        EXPECT_EQ(r.picture->height, 48);
        const auto& f = r.picture->frames[0];
        EXPECT_EQ(f.width, c.wantWidth) << "min " << c.minWidth << "x" << c.minHeight;
        EXPECT_EQ(f.height, c.wantHeight) << "min " << c.minWidth << "x" << c.minHeight;
        // Corner pixels are red top-left and white bottom-right at every scale.
        EXPECT_TRUE(near(pixel(f, 0, 0), 0xFFFF0000, 10));
        EXPECT_TRUE(near(pixel(f, f.width - 1, f.height - 1), 0xFFFFFFFF, 10));
    }
}

TEST(PictureJpeg, RefusesWithANamedError)
{
    JpegSpec s;
    const Bytes good = makeJpeg(s);
    struct Case {
        const char* name;
        Bytes bytes;
        cover::picture::Options options;
        Error want;
    };
    std::vector<Case> cases;
    // A start and end marker with no frame in between counts as Truncated, not Corrupt.
    cases.push_back({"start and end markers only", {0xFF, 0xD8, 0xFF, 0xD9, 0, 0}, {}, Error::Truncated});
    cases.push_back({"start marker, then nothing", {0xFF, 0xD8, 0, 0, 0, 0}, {}, Error::Truncated});
    // A corpus file with 12-bit precision, which this decoder reports as Unsupported.
    cases.push_back({"12-bit samples", corpusFile("jpeg/libjpeg-turbo/monkey12.jpg"), {}, Error::Unsupported});
    {
        cover::picture::Options o;
        // The case expects TooLarge, so this limit must lie below the default spec's width.
        o.limits.maxSide = 15;
        cases.push_back({"wider than the limit", good, o, Error::TooLarge});
    }
    {
        JpegSpec p;
        p.progressive = true;
        cover::picture::Options o;
        o.limits.maxJpegScans = 3; // a progressive colour file has about ten
        cases.push_back({"too many scans", makeJpeg(p), o, Error::Corrupt});
    }
    {
        Bytes b = good;
        // Zero the height in the frame header (FF C0, length, precision, height).
        for (std::size_t i = 0; i + 5 < b.size(); ++i)
            if (b[i] == 0xFF && b[i + 1] == 0xC0) {
                // The height is big-endian at offset 5 of the SOF0 segment; break makes only the
                // first match change.
                b[i + 5] = b[i + 6] = 0;
                break;
            }
        cases.push_back({"zero height", b, {}, Error::Corrupt});
    }
    for (const auto& c : cases) {
        const auto r = cover::picture::decode(c.bytes, c.options);
        EXPECT_FALSE(r.picture) << c.name;
        EXPECT_EQ(r.error, c.want) << c.name << ": have " << cover::picture::toString(r.error) << ", want "
                                   << cover::picture::toString(c.want);
    }
}

// Fitting while decoding gives what scaling the decoded picture afterwards
// gives, to the bit, for colour and grey files, larger and smaller; with a
// DCT-reduced decode underneath it stays within a few levels.
TEST(PictureJpeg, FitsToASizeAsItDecodes)
{
    for (const int components : {3, 1}) {
        JpegSpec s;
        s.width = 61;
        s.height = 47;
        s.components = components;
        s.space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
        s.sample = [](int x, int y, int c) { return (x * 7 + y * 13 + c * 50) % 256; };
        const Bytes b = makeJpeg(s);
        const auto full = cover::picture::decode(b);
        ASSERT_TRUE(full.picture);
        // The sizes are smaller, squashed, larger than the source (an enlargement) and 1x1.
        for (const auto& [w, h] : {std::pair{20, 15}, std::pair{61, 10}, std::pair{90, 70}, std::pair{1, 1}}) {
            cover::picture::Options o;
            o.fitWidth = w;
            o.fitHeight = h;
            const auto fitted = cover::picture::decode(b, o);
            ASSERT_TRUE(fitted.picture);
            EXPECT_EQ(fitted.picture->width, 61); // the natural size stays
            // The fitted decode must match scaleArea applied to the full decode bit for bit, with
            // no DCT reduction in play since no minimum is set.
            EXPECT_EQ(pixels(fitted.picture->frames.front()),
                      pixels(cover::picture::scaleArea(full.picture->frames.front(), w, h)))
                << components << " components, " << w << "x" << h;
        }
    }

    JpegSpec big;
    big.width = 256;
    big.height = 192;
    big.sample = [](int x, int y, int c) { return c == 0 ? x : c == 1 ? y : 100; };
    const Bytes b = makeJpeg(big);
    cover::picture::Options o;
    o.minWidth = o.fitWidth = 60;
    o.minHeight = o.fitHeight = 40;
    // 1/4 gives 64x48, which covers 60x40, while 1/8 (32x24) does not; a reduced decode differs
    // slightly from a full one, so each channel gets a tolerance of 6.
    const auto fitted = cover::picture::decode(b, o); // from a 1/4 decode (64x48)
    const auto full = cover::picture::decode(b);
    ASSERT_TRUE(fitted.picture && full.picture);
    const auto want = pixels(cover::picture::scaleArea(full.picture->frames.front(), 60, 40));
    const auto have = pixels(fitted.picture->frames.front());
    ASSERT_EQ(have.size(), want.size());
    for (std::size_t i = 0; i < have.size(); ++i)
        EXPECT_TRUE(near(have[i], want[i], 6)) << i;
}

TEST(PictureDecode, FitsOneFrameOfAnyKindAndRefusesAnAbsurdSize)
{
    Dib d;
    d.width = 4;
    d.height = 2;
    // Left two columns red, right two blue; fitting to 2x1 averages each half into one pixel,
    // which stays a pure colour, with 0xFF added as alpha.
    d.pixels = packRows(4, 2, 24, false, [](int x, int) { return x < 2 ? 0xFF0000u : 0x0000FFu; });
    const Bytes bmp = bmpFile(d);
    cover::picture::Options o;
    o.fitWidth = 2;
    o.fitHeight = 1;
    const auto r = cover::picture::decode(bmp, o);
    ASSERT_TRUE(r.picture);
    EXPECT_EQ(pixels(r.picture->frames.front()), (std::vector<std::uint32_t>{0xFFFF0000u, 0xFF0000FFu}));
    // A fit width of 70000 is refused with TooLarge instead of building a frame that size.
    o.fitWidth = 70000;
    EXPECT_EQ(cover::picture::decode(bmp, o).error, Error::TooLarge);
}

// A photo stored turned, fitted at a reduced DCT scale, is that reduced
// decode turned and then scaled, to the bit. Against a whole decode turned
// and scaled, what remains is the reduced scale's own (the same for the
// photo stored upright): the order of turning and scaling adds nothing.
TEST(PictureJpeg, ATurnedPhotoFittedAtAReducedScaleIsTurnedThenScaled)
{
    struct Difference {
        double mean = 0;
        int max = 0;
    };
    // The mean runs over all four channels of every pixel, and max is the largest single channel
    // difference; both frames are assumed to be the same size.
    const auto compare = [](const cover::picture::Frame& a, const cover::picture::Frame& b) {
        Difference d;
        double sum = 0;
        for (std::size_t i = 0; i < a.pixels.size(); ++i)
            for (int s = 0; s < 32; s += 8) {
                const int v =
                    std::abs(static_cast<int>(a.pixels[i] >> s & 0xFF) - static_cast<int>(b.pixels[i] >> s & 0xFF));
                sum += v;
                d.max = std::max(d.max, v);
            }
        d.mean = sum / (static_cast<double>(a.pixels.size()) * 4);
        return d;
    };
    // 1800x1200 upright; into the frame's 550x456 it decodes at half scale.
    Difference upright;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const Bytes file =
            corpusFile("jpeg-exif/exif-orientation-examples/Landscape_" + std::to_string(orientation) + ".jpg");
        cover::picture::Options reduced;
        reduced.minWidth = 550;
        reduced.minHeight = 456;
        const auto half = cover::picture::decode(file, reduced);
        ASSERT_TRUE(half.picture);
        // The width is 900 for all 8 orientations, so the frame is turned before this check. 1/4
        // scale would give 450x300, which falls short of 550x456, so half scale is taken.
        ASSERT_EQ(half.picture->frames[0].width, 900) << orientation;
        cover::picture::Options fit = reduced;
        fit.fitWidth = 550;
        fit.fitHeight = 456;
        const auto fitted = cover::picture::decode(file, fit);
        ASSERT_TRUE(fitted.picture);
        // Turning then scaling the half decode must match exactly.
        EXPECT_EQ(fitted.picture->frames[0].pixels, cover::picture::scaleArea(half.picture->frames[0], 550, 456).pixels)
            << "orientation " << orientation;

        const auto whole = cover::picture::decode(file);
        const Difference d =
            compare(fitted.picture->frames[0], cover::picture::scaleArea(whole.picture->frames[0], 550, 456));
        // The differences are printed so the reduced-scale error of each orientation shows in the
        // test log.
        std::printf("orientation %d: against a whole decode, mean %.2f, max %d levels\n", orientation, d.mean, d.max);
        // Orientation 1 runs first, so upright is set before any turned file is compared to it.
        if (orientation == 1)
            upright = d;
        EXPECT_LT(d.mean, 1.5) << "orientation " << orientation;
        // A turned photo must stay within 0.05 mean and 2 levels max of the upright one, showing
        // that turning adds no error of its own.
        EXPECT_NEAR(d.mean, upright.mean, 0.05) << "orientation " << orientation;
        EXPECT_LE(std::abs(d.max - upright.max), 2) << "orientation " << orientation;
    }
}
