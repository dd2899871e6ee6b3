// WebP through libwebp: lossy, lossless, alpha, the extended container,
// animations (frames, durations, limits), damaged and oversized files. The
// files are written here with libwebp's own encoders.
#include "cover/picture/decoders.h"
#include "cover/picture/picture.h"
#include "cover/picture/probe.h"
#include "picture_test_util.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using cover::picture::Error;
using picture_test::Bytes;
using picture_test::pixel;

namespace {

// 0xAARRGGBB pixels: four flat quadrants (red, green / blue, white) with
// the given alpha, so that lossy coding keeps them close.
std::vector<std::uint32_t> quadrants(int w, int h, unsigned alpha = 255)
{
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    static const std::uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<std::size_t>(y) * w + x] = alpha << 24 | colours[(y >= h / 2) * 2 + (x >= w / 2)];
    return px;
}

// libwebp takes bytes B G R A for BGRA: the words above on a little-endian
// machine, spelled out so the test does not depend on it.
Bytes bgra(const std::vector<std::uint32_t>& px)
{
    Bytes out;
    for (const std::uint32_t p : px)
        for (const int s : {0, 8, 16, 24})
            out.push_back(static_cast<std::uint8_t>(p >> s));
    return out;
}

Bytes encode(const std::vector<std::uint32_t>& px, int w, int h, bool lossless)
{
    const Bytes in = bgra(px);
    std::uint8_t* out = nullptr;
    const std::size_t n = lossless ? WebPEncodeLosslessBGRA(in.data(), w, h, w * 4, &out)
                                   : WebPEncodeBGRA(in.data(), w, h, w * 4, 90, &out);
    Bytes b(out, out + n);
    WebPFree(out);
    return b;
}

struct AnimFrame {
    std::vector<std::uint32_t> pixels;
    int durationMs;
};

Bytes animation(int w, int h, const std::vector<AnimFrame>& frames)
{
    WebPAnimEncoderOptions options;
    WebPAnimEncoderOptionsInit(&options);
    WebPAnimEncoder* enc = WebPAnimEncoderNew(w, h, &options);
    WebPConfig config;
    WebPConfigInit(&config);
    config.lossless = 1;
    config.exact = 1;
    int timestamp = 0;
    for (const AnimFrame& f : frames) {
        WebPPicture pic;
        WebPPictureInit(&pic);
        pic.use_argb = 1;
        pic.width = w;
        pic.height = h;
        WebPPictureAlloc(&pic);
        for (int y = 0; y < h; ++y)
            std::memcpy(pic.argb + static_cast<std::ptrdiff_t>(y) * pic.argb_stride,
                        f.pixels.data() + static_cast<std::size_t>(y) * w, static_cast<std::size_t>(w) * 4);
        WebPAnimEncoderAdd(enc, &pic, timestamp, &config);
        WebPPictureFree(&pic);
        timestamp += f.durationMs;
    }
    WebPAnimEncoderAdd(enc, nullptr, timestamp, nullptr);
    WebPData data;
    WebPDataInit(&data);
    WebPAnimEncoderAssemble(enc, &data);
    Bytes b(data.bytes, data.bytes + data.size);
    WebPDataClear(&data);
    WebPAnimEncoderDelete(enc);
    return b;
}

::testing::AssertionResult near(std::uint32_t have, std::uint32_t want, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const int d = static_cast<int>((have >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
        if (d > tolerance || -d > tolerance)
            return ::testing::AssertionFailure() << std::hex << "have 0x" << have << ", want 0x" << want;
    }
    return ::testing::AssertionSuccess();
}

std::string chunkAt12(const Bytes& b)
{
    return b.size() >= 16 ? std::string(b.begin() + 12, b.begin() + 16) : "";
}

} // namespace

TEST(PictureWebp, LossyLosslessAlphaAndExtended)
{
    const int w = 48, h = 32;
    struct Case {
        const char* name;
        bool lossless;
        unsigned alpha;
        const char* chunk; // the first chunk: which kind of file the encoder wrote
        int tolerance;
    };
    const Case cases[] = {
        {"lossy", false, 255, "VP8 ", 12},
        {"lossless", true, 255, "VP8L", 0},
        {"lossless with alpha", true, 128, "VP8L", 0},
        {"lossy with alpha (VP8X, ALPH)", false, 100, "VP8X", 12},
    };
    for (const Case& c : cases) {
        const auto px = quadrants(w, h, c.alpha);
        const Bytes file = encode(px, w, h, c.lossless);
        ASSERT_EQ(chunkAt12(file), c.chunk) << c.name;
        const auto r = cover::picture::decode(file);
        ASSERT_TRUE(r.picture) << c.name << ": " << cover::picture::toString(r.error);
        EXPECT_EQ(r.picture->kind, cover::picture::Kind::Webp);
        EXPECT_EQ(r.picture->width, w);
        EXPECT_EQ(r.picture->height, h);
        ASSERT_EQ(r.picture->frames.size(), 1u);
        const auto& f = r.picture->frames[0];
        for (const auto& [x, y] : {std::pair{4, 4}, std::pair{43, 4}, std::pair{4, 27}, std::pair{43, 27}})
            EXPECT_TRUE(near(pixel(f, x, y), px[static_cast<std::size_t>(y) * w + x], c.tolerance))
                << c.name << " at " << x << "," << y;
        if (c.lossless) {
            EXPECT_EQ(f.pixels, px) << c.name;
        }
    }
}

TEST(PictureWebp, AnAnimationIsCompositedFrameByFrameWithItsDurations)
{
    const int w = 16, h = 8;
    std::vector<AnimFrame> frames;
    for (int i = 0; i < 3; ++i) {
        auto px = quadrants(w, h);
        // A different corner each frame: the encoder stores only what changes.
        px[static_cast<std::size_t>(i)] = 0xFF101010u * static_cast<std::uint32_t>(i + 1) | 0xFF000000u;
        frames.push_back({px, std::vector<int>{100, 150, 40}[static_cast<std::size_t>(i)]});
    }
    const Bytes file = animation(w, h, frames);
    ASSERT_EQ(chunkAt12(file), "VP8X");
    const auto probed = cover::picture::probe(file);
    ASSERT_TRUE(probed.probe) << cover::picture::describe(probed.refusal);
    EXPECT_EQ(probed.probe->frames, 3);
    EXPECT_EQ(probed.probe->width, w);
    EXPECT_EQ(probed.probe->height, h);

    const auto r = cover::picture::decode(file);
    ASSERT_TRUE(r.picture) << cover::picture::toString(r.error);
    EXPECT_EQ(r.picture->kind, cover::picture::Kind::Webp);
    ASSERT_EQ(r.picture->frames.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(r.picture->frames[i].pixels, frames[i].pixels) << "frame " << i;
        EXPECT_EQ(r.picture->frames[i].delayMs, frames[i].durationMs) << "frame " << i;
    }

    // Play animation off, and the limits that end a GIF early.
    cover::picture::Options o;
    o.allFrames = false;
    EXPECT_EQ(cover::picture::decode(file, o).picture->frames.size(), 1u);
    o = {};
    o.limits.maxFrames = 2;
    EXPECT_EQ(cover::picture::decode(file, o).picture->frames.size(), 2u);
    o = {};
    o.limits.maxFrameBytes = w * h * 4;
    EXPECT_EQ(cover::picture::decode(file, o).picture->frames.size(), 1u);
    // Several frames are never fitted: the box scales the one on show.
    o = {};
    o.fitWidth = 4;
    o.fitHeight = 4;
    EXPECT_EQ(cover::picture::decode(file, o).picture->frames[0].width, w);
}

// Smaller: scaled by libwebp as it decodes, within a few levels of our area
// average (its rounding differs, most where alpha is low); larger: by ours,
// to the bit.
TEST(PictureWebp, AStillPictureIsFittedLikeAnyOther)
{
    const int w = 30, h = 20;
    std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            px[static_cast<std::size_t>(y) * w + x] =
                static_cast<std::uint32_t>((x < 15 ? 255 : 60) << 24 | (x * 8) << 16 | (y * 12) << 8 | 90);
    const Bytes file = encode(px, w, h, true);
    const cover::picture::Frame natural{w, h, px, 0};
    for (const auto& [fw, fh] : {std::pair{7, 5}, std::pair{30, 4}, std::pair{45, 20}}) {
        cover::picture::Options o;
        o.fitWidth = fw;
        o.fitHeight = fh;
        const auto r = cover::picture::decode(file, o);
        ASSERT_TRUE(r.picture);
        EXPECT_EQ(r.picture->width, w);
        const auto want = cover::picture::scaleArea(natural, fw, fh).pixels;
        const auto& have = r.picture->frames[0].pixels;
        ASSERT_EQ(have.size(), want.size()) << fw << "x" << fh;
        for (std::size_t i = 0; i < have.size(); ++i)
            EXPECT_TRUE(near(have[i], want[i], fw > w ? 0 : 4)) << fw << "x" << fh << " pixel " << i;
    }
}

TEST(PictureWebp, DamagedOrOversizedFiles)
{
    // Noise, so that the coded data runs through the whole file.
    const int w = 64, h = 64;
    std::vector<std::uint32_t> noise(static_cast<std::size_t>(w) * h);
    std::uint32_t s = 12345;
    for (auto& p : noise) {
        s = s * 1103515245u + 12345u;
        p = 0xFF000000u | (s >> 8);
    }
    for (const bool lossless : {false, true}) {
        const Bytes full = encode(noise, w, h, lossless);
        const auto whole = cover::picture::decode(full);
        ASSERT_TRUE(whole.picture);
        // Cut in the coded data: what was decoded stays, if anything was.
        Bytes cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(full.size() * 3 / 4));
        const auto r = cover::picture::decode(cut);
        if (r.picture) {
            const auto& f = r.picture->frames[0];
            ASSERT_EQ(f.pixels.size(), noise.size());
            EXPECT_EQ(pixel(f, 0, 0), pixel(whole.picture->frames[0], 0, 0)) << (lossless ? "lossless" : "lossy");
            EXPECT_EQ(pixel(f, 63, 63), 0u);
        } else {
            EXPECT_EQ(r.error, Error::Truncated);
        }
    }

    struct Bad {
        const char* name;
        Bytes bytes;
        Error want;
        cover::picture::Limits limits = {};
    };
    const Bytes good = encode(quadrants(40, 30), 40, 30, true);
    std::vector<Bad> cases;
    cases.push_back({"header only", Bytes(good.begin(), good.begin() + 20), Error::Truncated});
    cases.push_back({"pixels beyond the limit", good, Error::TooLarge, {.maxPixels = 1000}});
    cases.push_back({"side beyond the limit", good, Error::TooLarge, {.maxSide = 32}});
    {
        Bytes b = good;
        std::memcpy(b.data() + 12, "VP9 ", 4);
        cases.push_back({"unknown chunk", b, Error::Corrupt});
    }
    // An animation's VP8X header alone: a canvas beyond the side limit, and
    // one within the limits but far more than so few bytes could paint.
    const auto canvas = [](std::uint32_t w, std::uint32_t h) {
        Bytes b = {'R', 'I', 'F', 'F', 22, 0, 0, 0, 'W', 'E', 'B', 'P', 'V', 'P', '8', 'X', 10, 0, 0, 0, 0x02, 0, 0, 0};
        for (const std::uint32_t v : {w - 1, h - 1})
            for (const int s : {0, 8, 16})
                b.push_back(static_cast<std::uint8_t>(v >> s));
        return b;
    };
    cases.push_back({"animated canvas 70000 wide", canvas(70000, 10), Error::TooLarge});
    cases.push_back({"animated canvas of 16 MP in 30 bytes", canvas(4000, 4000), Error::TooLarge});
    for (const Bad& c : cases) {
        cover::picture::Options o;
        o.limits = c.limits;
        const auto r = cover::picture::detail::decodeWebp(c.bytes, o);
        EXPECT_FALSE(r.picture) << c.name;
        EXPECT_EQ(r.error, c.want) << c.name << ": have " << cover::picture::toString(r.error) << ", want "
                                   << cover::picture::toString(c.want);
    }
}

// Fitted to its own size, a lossy picture is decoded plainly: libwebp's
// scaler run at 1:1 fringes colour edges that the plain decode does not have.
TEST(PictureWebp, APictureAlreadyTheSizeWantedIsNotScaled)
{
    for (const auto& [name, file] :
         {std::pair<const char*, Bytes>{"made here", encode(quadrants(64, 48), 64, 48, false)},
          {"in the corpus", picture_test::corpusFile("webp/covermaker/lossy-550x456.webp")}}) {
        const auto plain = cover::picture::decode(file);
        ASSERT_TRUE(plain.picture) << name;
        cover::picture::Options o;
        o.fitWidth = plain.picture->width;
        o.fitHeight = plain.picture->height;
        const auto fitted = cover::picture::decode(file, o);
        ASSERT_TRUE(fitted.picture) << name;
        EXPECT_EQ(fitted.picture->frames[0].pixels, plain.picture->frames[0].pixels) << name;
    }
}

// Play animation off: the first frame alone, made as the animation decoder
// makes it, and fitted it is that frame scaled, to the bit.
TEST(PictureWebp, TheFirstFrameAloneIsTheAnimationsFirstFrame)
{
    const int w = 40, h = 30;
    std::vector<AnimFrame> frames;
    for (int i = 0; i < 3; ++i) {
        auto px = quadrants(w, h);
        // A corner left transparent, and one that changes in each frame.
        for (int y = 0; y < 6; ++y)
            for (int x = 0; x < 9; ++x) {
                px[static_cast<std::size_t>(y * w + x)] = 0u;
                px[static_cast<std::size_t>((h - 1 - y) * w + w - 1 - x)] = 0xFF204060u + 0x101010u * i;
            }
        frames.push_back({px, 80});
    }
    const Bytes file = animation(w, h, frames);
    const auto all = cover::picture::decode(file);
    ASSERT_TRUE(all.picture);
    cover::picture::Options o;
    o.allFrames = false;
    const auto first = cover::picture::decode(file, o);
    ASSERT_TRUE(first.picture);
    ASSERT_EQ(first.picture->frames.size(), 1u);
    EXPECT_EQ(first.picture->frames[0].pixels, all.picture->frames[0].pixels);
    EXPECT_EQ(first.picture->frames[0].delayMs, 80);
    for (const auto& [fw, fh] : {std::pair{13, 9}, {40, 30}, {55, 61}}) {
        o.fitWidth = fw;
        o.fitHeight = fh;
        const auto fitted = cover::picture::decode(file, o);
        ASSERT_TRUE(fitted.picture);
        EXPECT_EQ(fitted.picture->frames[0].pixels, cover::picture::scaleArea(all.picture->frames[0], fw, fh).pixels)
            << fw << "x" << fh;
    }
}
