// The header probe (kind, natural size, frames, without pixels) and the
// refusal table every surface words its errors with. That the probe agrees
// with a decode on every file of the corpus is checked in the corpus test.
#include "cover/picture/probe.h"
#include "cover/picture/refusal.h"
#include "picture_test_util.h"
#include "png_test_util.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using cover::picture::Error;
using cover::picture::Kind;
using picture_test::Bytes;

namespace {

Bytes deflated(std::size_t zeros)
{
    return png_test::compress(Bytes(zeros, 0));
}

// A small grey PNG with an ICC profile chunk whose profile inflates to
// `profileBytes`: a few hundred bytes of file past the chunk limits.
Bytes pngWithProfile(std::size_t profileBytes)
{
    png_test::Png p;
    p.width = 2;
    p.height = 2;
    p.colourType = 0;
    p.depth = 8;
    Bytes out = png_test::kSignature;
    png_test::chunk(out, "IHDR", png_test::ihdr(p));
    Bytes iccp = {'i', 'c', 'c', 0, 0};
    const Bytes profile = deflated(profileBytes);
    iccp.insert(iccp.end(), profile.begin(), profile.end());
    png_test::chunk(out, "iCCP", iccp);
    png_test::chunk(out, "IDAT", png_test::compress(png_test::scanlines(p)));
    png_test::chunk(out, "IEND", {});
    return out;
}

} // namespace

TEST(PictureProbe, SaysKindSizeAndFramesFromHeadersAlone)
{
    using picture_test::GifFrame;
    // 1,024 frames of 1x1 on a 2x2 screen.
    std::vector<GifFrame> many(1024);
    for (auto& f : many) {
        f.width = f.height = 1;
        f.indices = {1};
    }
    // A 4096x4096 PNG whose image data is not even deflated: the probe
    // never reads it (a decode would refuse it), so it costs nothing.
    png_test::Png big;
    big.width = big.height = 4096;
    big.colourType = 0;
    big.depth = 1;
    Bytes bomb = png_test::kSignature;
    png_test::chunk(bomb, "IHDR", png_test::ihdr(big));
    png_test::chunk(bomb, "IDAT", Bytes(64, 0xA5));
    png_test::chunk(bomb, "IEND", {});
    EXPECT_FALSE(cover::picture::decode(bomb).picture);

    struct Case {
        const char* name;
        Bytes bytes;
        Kind kind;
        int width, height, frames;
    };
    const std::vector<Case> cases = {
        {"GIF of 1,024 frames", picture_test::gifFile(2, 2, {0, 0xFFFFFF}, many), Kind::Gif, 2, 2, 1024},
        {"GIF cut after a frame", picture_test::gifFile(3, 2, {0, 0xFFFFFF}, {many[0]}, false), Kind::Gif, 3, 2, 1},
        {"4096x4096 PNG", bomb, Kind::Png, 4096, 4096, 1},
    };
    for (const Case& c : cases) {
        const cover::picture::ProbeResult r = cover::picture::probe(c.bytes);
        ASSERT_TRUE(r.probe) << c.name << ": " << cover::picture::describe(r.refusal);
        EXPECT_FALSE(r.refusal) << c.name;
        EXPECT_EQ(r.probe->kind, c.kind) << c.name;
        EXPECT_EQ(r.probe->width, c.width) << c.name;
        EXPECT_EQ(r.probe->height, c.height) << c.name;
        EXPECT_EQ(r.probe->frames, c.frames) << c.name;
    }
}

TEST(PictureProbe, RefusesWhatNoDecodeCouldShowWithTheDecodersCodes)
{
    using picture_test::GifFrame;
    GifFrame one;
    one.width = one.height = 1;
    one.indices = {0};
    GifFrame badCodeSize = one;
    badCodeSize.minCodeSize = 12;
    struct Case {
        const char* name;
        Bytes bytes;
        Kind kind;
        Error want;
    };
    const std::vector<Case> cases = {
        {"no kind", Bytes{'h', 'e', 'l', 'l', 'o', '!', '!'}, Kind::None, Error::Unrecognised},
        // 65535x65535 painted by a few bytes: refused before anything is made.
        {"GIF screen bomb", picture_test::gifFile(65535, 65535, {0, 0xFFFFFF}, {one}), Kind::Gif, Error::TooLarge},
        {"GIF without frames", picture_test::gifFile(2, 2, {0, 0xFFFFFF}, {}), Kind::Gif, Error::Corrupt},
        {"GIF with a bad code size", picture_test::gifFile(2, 2, {0, 0xFFFFFF}, {badCodeSize}), Kind::Gif,
         Error::Corrupt},
        {"PNG with a profile past the chunk limits", pngWithProfile(20u << 20), Kind::Png, Error::Corrupt},
        {"PNG cut in its header", Bytes(png_test::kSignature.begin(), png_test::kSignature.end()), Kind::Png,
         Error::Truncated},
    };
    for (const Case& c : cases) {
        const cover::picture::ProbeResult r = cover::picture::probe(c.bytes);
        EXPECT_FALSE(r.probe) << c.name;
        EXPECT_EQ(r.refusal.code, c.want) << c.name << ": " << cover::picture::describe(r.refusal);
        EXPECT_EQ(r.refusal.kind, c.kind) << c.name;
        // And the decode says the same.
        const auto decoded = cover::picture::decode(c.bytes);
        EXPECT_EQ(cover::picture::refusalOf(decoded).code, c.want) << c.name;
    }
}

TEST(PictureRefusal, OneTableNamesEveryCodeWithAStatusAndWords)
{
    std::set<std::string> names;
    for (int i = static_cast<int>(Error::Unrecognised); i <= static_cast<int>(Error::FileUnreadable); ++i) {
        const auto& t = cover::picture::refusalText(static_cast<Error>(i));
        EXPECT_EQ(static_cast<int>(t.code), i);
        EXPECT_TRUE(names.insert(t.name).second) << t.name;
        const bool tooLarge = t.code == Error::TooLarge || t.code == Error::FileTooLarge;
        EXPECT_EQ(t.httpStatus, tooLarge ? 413 : 422) << t.name;
        EXPECT_GT(std::string(t.english).size(), 5u) << t.name;
        EXPECT_GT(std::string(t.chinese).size(), 5u) << t.name;
    }
    EXPECT_STREQ(cover::picture::refusalText(Error::TooLarge).name, "picture-too-large");
    EXPECT_STREQ(cover::picture::refusalText(Error::FileNotRegular).name, "file-not-regular");

    // The library's reason rides along: a 730-byte kind of file whose profile
    // chunk would inflate past the chunk limits is damaged (422), not large.
    const Bytes file = pngWithProfile(20u << 20);
    EXPECT_LT(file.size(), 40000u);
    const cover::picture::Refusal r = cover::picture::refusalOf(cover::picture::decode(file));
    EXPECT_EQ(r.kind, Kind::Png);
    EXPECT_EQ(cover::picture::refusalText(r.code).httpStatus, 422);
    EXPECT_FALSE(r.detail.empty());
    EXPECT_EQ(cover::picture::describe(r), std::string("the picture's data is damaged (") + r.detail + ")");
    EXPECT_EQ(cover::picture::describe({Kind::None, Error::Unrecognised, {}}).find("not a picture of a kind"), 0u);
}
