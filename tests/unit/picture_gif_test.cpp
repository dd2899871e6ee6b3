#include "cover/picture/picture.h"
#include "picture_test_util.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>

using cover::picture::Error;
using namespace picture_test;

namespace {

constexpr std::uint32_t R = 0xFFFF0000, G = 0xFF00FF00, B = 0xFF0000FF, W = 0xFFFFFFFF, T = 0; // T: transparent
const std::vector<std::uint32_t> kRgbw = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

GifFrame frame(int left, int top, int width, int height, std::uint8_t fill)
{
    GifFrame f;
    f.left = left;
    f.top = top;
    f.width = width;
    f.height = height;
    f.indices.assign(static_cast<std::size_t>(width) * height, fill);
    return f;
}

cover::picture::Picture decodeOk(const Bytes& bytes, const cover::picture::Options& o = {})
{
    auto r = cover::picture::decode(bytes, o);
    EXPECT_TRUE(r.picture) << "have error " << cover::picture::toString(r.error);
    return r.picture ? std::move(*r.picture) : cover::picture::Picture{};
}

} // namespace

TEST(PictureGif, SingleFrameWithDelays)
{
    GifFrame f = frame(0, 0, 2, 2, 0);
    f.indices = {0, 1, 2, 3};
    auto p = decodeOk(gifFile(2, 2, kRgbw, {f}));
    EXPECT_EQ(p.kind, cover::picture::Kind::Gif);
    ASSERT_EQ(p.frames.size(), 1u);
    EXPECT_EQ(pixels(p.frames[0]), (std::vector<std::uint32_t>{R, G, B, W}));
    EXPECT_EQ(p.frames[0].delayMs, 50); // a delay of 0 is held for 50 ms

    f.delayCs = 7;
    EXPECT_EQ(decodeOk(gifFile(2, 2, kRgbw, {f})).frames[0].delayMs, 70);
}

TEST(PictureGif, FramesAreCompositedWithTransparencyAndDisposal)
{
    struct Case {
        const char* name;
        std::vector<GifFrame> frames;
        std::vector<std::vector<std::uint32_t>> want; // each frame as shown, 2x2
    };
    std::vector<Case> cases;
    {
        // A transparent index leaves what lies beneath.
        GifFrame a = frame(0, 0, 2, 2, 0);
        GifFrame b = frame(0, 0, 2, 2, 3);
        b.indices = {3, 2, 2, 3};
        b.transparent = 3;
        cases.push_back({"transparent index", {a, b}, {{R, R, R, R}, {R, B, B, R}}});
    }
    {
        // Disposal 1 keeps the frame; 2 clears its rectangle to transparent.
        GifFrame a = frame(0, 0, 1, 1, 0);
        a.disposal = 1;
        GifFrame b = frame(1, 0, 1, 1, 1);
        b.disposal = 2;
        GifFrame c = frame(0, 1, 1, 1, 2);
        cases.push_back({"keep, then restore to background", {a, b, c}, {{R, T, T, T}, {R, G, T, T}, {R, T, B, T}}});
    }
    {
        // Disposal 3 puts back what was there before the frame.
        GifFrame a = frame(0, 0, 2, 2, 0);
        GifFrame b = frame(0, 0, 2, 1, 1);
        b.disposal = 3;
        GifFrame c = frame(1, 1, 1, 1, 2);
        cases.push_back({"restore to previous", {a, b, c}, {{R, R, R, R}, {G, G, R, R}, {R, R, R, B}}});
    }
    {
        GifFrame a = frame(0, 0, 2, 2, 0);
        a.disposal = 3; // restoring the first frame leaves the empty screen
        GifFrame b = frame(1, 1, 1, 1, 1);
        cases.push_back({"restore to previous after the first frame", {a, b}, {{R, R, R, R}, {T, T, T, G}}});
    }
    {
        // Only what the frame covered, clipped to the screen, is put back.
        GifFrame a = frame(0, 0, 2, 2, 0);
        a.disposal = 1;
        GifFrame b = frame(1, 0, 3, 9, 1);
        b.disposal = 3;
        GifFrame c = frame(0, 1, 1, 1, 2);
        c.disposal = 3; // the last frame: nothing follows to restore for
        cases.push_back({"restore to previous, clipped", {a, b, c}, {{R, R, R, R}, {R, G, R, G}, {R, R, B, R}}});
    }
    {
        // Frames reaching past the screen are clipped to it.
        GifFrame a = frame(1, 1, 3, 3, 1);
        GifFrame b = frame(60000, 60000, 2, 2, 2);
        cases.push_back({"clipped", {a, b}, {{T, T, T, G}, {T, T, T, G}}});
    }
    for (const auto& c : cases) {
        const auto p = decodeOk(gifFile(2, 2, kRgbw, c.frames));
        ASSERT_EQ(p.frames.size(), c.want.size()) << c.name;
        for (std::size_t i = 0; i < c.want.size(); ++i)
            EXPECT_EQ(pixels(p.frames[i]), c.want[i]) << c.name << ", frame " << i;
    }
}

TEST(PictureGif, PlayAnimationOffGivesTheFirstFrameOnly)
{
    cover::picture::Options o;
    o.allFrames = false;
    const auto p = decodeOk(gifFile(2, 2, kRgbw, {frame(0, 0, 2, 2, 1), frame(0, 0, 2, 2, 2)}), o);
    ASSERT_EQ(p.frames.size(), 1u);
    EXPECT_EQ(pixel(p.frames[0], 0, 0), G);
}

// Fitted with play animation off, the first frame is painted a band of the
// screen's rows at a time: a screen above one band (2000x700) comes out as
// the whole screen scaled, to the bit, plain or interlaced, the frame
// anywhere on it; only the first frame's pixels count.
TEST(PictureGif, TheFirstFrameFittedIsTheWholeScreenScaled)
{
    std::mt19937 random(7);
    for (const bool interlaced : {false, true}) {
        GifFrame f = frame(37, 150, 1900, 520, 0);
        f.interlaced = interlaced;
        f.transparent = 3;
        for (std::size_t i = 0; i < f.indices.size(); ++i)
            f.indices[i] = static_cast<std::uint8_t>(i / 997 % 7 == 0 ? random() % 4 : (i / 1900 + i % 1900 / 50) % 4);
        const Bytes file = gifFile(2000, 700, kRgbw, {f, frame(0, 0, 2000, 700, 1)});
        cover::picture::Options o;
        o.allFrames = false;
        const auto whole = decodeOk(file, o);
        for (const auto& [w, h] : {std::pair{550, 456}, {61, 7}, {2000, 350}, {2100, 800}}) {
            o.fitWidth = w;
            o.fitHeight = h;
            const auto fitted = decodeOk(file, o);
            ASSERT_EQ(fitted.frames.size(), 1u);
            EXPECT_EQ(fitted.width, 2000);
            EXPECT_EQ(fitted.frames[0].pixels, cover::picture::scaleArea(whole.frames[0], w, h).pixels)
                << (interlaced ? "interlaced" : "plain") << " at " << w << "x" << h;
        }
    }
}

// A frame whose coded data gives not one pixel (its first code is none of
// the palette's) drew nothing: no picture, with the reason, whether the
// frame is decoded fitted or not.
TEST(PictureGif, AFrameOfNoPixelIsNoPicture)
{
    GifFrame f = frame(0, 0, 4, 4, 0);
    f.rawData = {static_cast<std::uint8_t>(7 | 5 << 3)}; // code 7 before any string, then the end
    const Bytes file = gifFile(4, 4, kRgbw, {f});
    for (const bool fit : {false, true}) {
        cover::picture::Options o;
        o.allFrames = !fit;
        o.fitWidth = o.fitHeight = fit ? 2 : 0;
        const auto r = cover::picture::decode(file, o);
        EXPECT_FALSE(r.picture);
        EXPECT_EQ(r.error, Error::Corrupt);
        EXPECT_NE(r.detail.find("no frame"), std::string::npos) << r.detail;
    }
    EXPECT_EQ(cover::picture::decode(corpusFile("gif/covermaker/no-pixel.gif")).error, Error::Corrupt);
    // One pixel and then the bad code: the pixel is shown.
    f.rawData = {static_cast<std::uint8_t>(4 | 1 << 3 | 7 << 6), static_cast<std::uint8_t>(7 >> 2)};
    EXPECT_TRUE(cover::picture::decode(gifFile(4, 4, kRgbw, {f})).picture);
}

TEST(PictureGif, InterlacedRowsLandInTheirPlace)
{
    // Ten rows stored in the order 0 8 | 4 | 2 6 | 1 3 5 7 9; row y has index y % 4.
    GifFrame f = frame(0, 0, 1, 10, 0);
    f.interlaced = true;
    f.indices.clear();
    for (const int y : {0, 8, 4, 2, 6, 1, 3, 5, 7, 9})
        f.indices.push_back(static_cast<std::uint8_t>(y % 4));
    const auto p = decodeOk(gifFile(1, 10, kRgbw, {f}));
    for (int y = 0; y < 10; ++y)
        EXPECT_EQ(pixel(p.frames[0], 0, y), (std::vector<std::uint32_t>{R, G, B, W}[y % 4])) << "row " << y;
}

TEST(PictureGif, LzwStringsAndAFullTableDecode)
{
    // A long run (codes defined by the code just before them) and noise that
    // fills the 4096-entry table, after which codes stay 12 bits wide.
    std::vector<std::uint8_t> indices(64 * 64);
    std::mt19937 random(7);
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = i < 1000 ? 3 : static_cast<std::uint8_t>(random() % 4);
    GifFrame f = frame(0, 0, 64, 64, 0);
    f.indices = indices;
    f.rawData = lzwCompress(indices, 2);
    const auto p = decodeOk(gifFile(64, 64, kRgbw, {f}));
    for (std::size_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(p.frames[0].pixels[i], (std::vector<std::uint32_t>{R, G, B, W}[indices[i]])) << "pixel " << i;

    // Eight-bit codes with every index value.
    std::vector<std::uint32_t> grey(256);
    for (std::uint32_t i = 0; i < 256; ++i)
        grey[i] = i * 0x010101;
    for (auto& i : indices)
        i = static_cast<std::uint8_t>(random());
    f.indices = indices;
    f.minCodeSize = 8;
    f.rawData = lzwCompress(indices, 8);
    const auto q = decodeOk(gifFile(64, 64, grey, {f}));
    for (std::size_t i = 0; i < indices.size(); ++i)
        ASSERT_EQ(q.frames[0].pixels[i], 0xFF000000u | indices[i] * 0x010101u) << "pixel " << i;
}

TEST(PictureGif, StringsReachingPastTheScreenLandRight)
{
    // A frame bigger than the screen and partly off it, plain and interlaced,
    // coded with long runs, so LZW strings span visible and hidden pixels and
    // whole hidden rows.
    for (const bool interlaced : {false, true}) {
        const int fw = 40, fh = 23, left = 3, top = 2, sw = 10, sh = 12;
        std::vector<std::uint8_t> rows(fw * fh); // by row number
        for (int y = 0; y < fh; ++y)
            for (int x = 0; x < fw; ++x)
                rows[y * fw + x] = static_cast<std::uint8_t>(x < 6 ? y % 4 : (x / 9 + y / 5) % 4);
        std::vector<int> order; // rows in file order
        if (interlaced) {
            for (const auto& [start, step] : {std::pair{0, 8}, {4, 8}, {2, 4}, {1, 2}})
                for (int y = start; y < fh; y += step)
                    order.push_back(y);
        } else {
            for (int y = 0; y < fh; ++y)
                order.push_back(y);
        }
        GifFrame f = frame(left, top, fw, fh, 0);
        f.interlaced = interlaced;
        f.indices.clear();
        for (const int y : order)
            f.indices.insert(f.indices.end(), rows.begin() + y * fw, rows.begin() + (y + 1) * fw);
        f.rawData = lzwCompress(f.indices, 2);
        const auto p = decodeOk(gifFile(sw, sh, kRgbw, {f}));
        for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x) {
                const bool inside = x >= left && y >= top;
                const std::uint32_t want =
                    inside ? (std::vector<std::uint32_t>{R, G, B, W}[rows[(y - top) * fw + (x - left)]]) : T;
                ASSERT_EQ(pixel(p.frames[0], x, y), want)
                    << (interlaced ? "interlaced" : "plain") << " at " << x << "," << y;
            }
    }
}

TEST(PictureGif, DamagedDataKeepsWhatCameBefore)
{
    // A code the table can't have yet ends the frame; pixels so far stay.
    GifFrame f = frame(0, 0, 2, 2, 0);
    f.rawData = {0xCC, 0x01}; // 3-bit codes: clear (4), index 1, then 7 (undefined)
    auto p = decodeOk(gifFile(2, 2, kRgbw, {f}));
    EXPECT_EQ(pixels(p.frames[0]), (std::vector<std::uint32_t>{G, T, T, T}));

    // A later frame with a bad code size ends the animation before it.
    GifFrame bad = frame(0, 0, 2, 2, 2);
    bad.minCodeSize = 12;
    p = decodeOk(gifFile(2, 2, kRgbw, {frame(0, 0, 2, 2, 1), bad, frame(0, 0, 2, 2, 2)}));
    EXPECT_EQ(p.frames.size(), 1u);

    // A missing trailer is no fault.
    p = decodeOk(gifFile(2, 2, kRgbw, {frame(0, 0, 2, 2, 1)}, false));
    EXPECT_EQ(p.frames.size(), 1u);

    // Indices past the palette are black.
    p = decodeOk(gifFile(1, 1, {0xFF0000, 0x00FF00}, {frame(0, 0, 1, 1, 3)}));
    EXPECT_EQ(pixel(p.frames[0], 0, 0), 0xFF000000u);
}

TEST(PictureGif, RefusesWithANamedError)
{
    struct Case {
        const char* name;
        Bytes bytes;
        Error want;
    };
    std::vector<Case> cases;
    cases.push_back({"no frames", gifFile(2, 2, kRgbw, {}), Error::Corrupt});
    for (const int size : {0, 12, 143}) {
        GifFrame f = frame(0, 0, 2, 2, 1);
        f.minCodeSize = size;
        f.rawData = {0};
        cases.push_back({"LZW code size", gifFile(2, 2, kRgbw, {f}), Error::Corrupt});
    }
    cases.push_back({"zero screen", gifFile(0, 2, kRgbw, {frame(0, 0, 2, 2, 1)}), Error::BadHeader});
    // 65535 x 65535 is above the pixel limit; 4000 x 4000 is more than 2 KB could paint.
    cases.push_back({"screen above the limit", gifFile(65535, 65535, kRgbw, {frame(0, 0, 2, 2, 1)}), Error::TooLarge});
    cases.push_back(
        {"screen absurd for the data", gifFile(4000, 4000, kRgbw, {frame(0, 0, 2, 2, 1)}), Error::TooLarge});
    {
        Bytes b = gifFile(2, 2, kRgbw, {frame(0, 0, 2, 2, 1)});
        b.resize(16); // inside the global palette
        cases.push_back({"palette cut short", b, Error::Truncated});
        b.resize(10);
        cases.push_back({"header cut short", b, Error::Truncated});
    }
    {
        Bytes b = gifFile(2, 2, kRgbw, {});
        b.back() = 0x99; // an unknown block where the trailer should be
        cases.push_back({"unknown block", b, Error::Corrupt});
    }
    for (const auto& c : cases) {
        const auto r = cover::picture::decode(c.bytes);
        EXPECT_FALSE(r.picture) << c.name;
        EXPECT_EQ(r.error, c.want) << c.name << ": have " << cover::picture::toString(r.error) << ", want "
                                   << cover::picture::toString(c.want);
    }
}

TEST(PictureGif, FrameCountAndMemoryAreBounded)
{
    const Bytes three = gifFile(2, 2, kRgbw, {frame(0, 0, 2, 2, 0), frame(0, 0, 2, 2, 1), frame(0, 0, 2, 2, 2)});
    cover::picture::Options o;
    o.limits.maxFrames = 2;
    EXPECT_EQ(decodeOk(three, o).frames.size(), 2u);
    o.limits.maxFrames = 100;
    o.limits.maxFrameBytes = 2 * 2 * 4 * 2; // two 2x2 frames
    EXPECT_EQ(decodeOk(three, o).frames.size(), 2u);
    o.limits.maxFrameBytes = 15; // not even one
    EXPECT_EQ(cover::picture::decode(three, o).error, Error::TooLarge);
}
