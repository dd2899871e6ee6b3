// PNG through libspng: every colour type and depth, plain and Adam7, with
// tRNS; damaged and oversized files; fitting as it decodes; icon entries.
#include "cover/picture/picture.h"
#include "picture_test_util.h"
#include "png_test_util.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using cover::picture::Error;
using namespace png_test;

namespace {

// Packs channels, alpha highest, as 0xAARRGGBB: argb(255, 1, 2, 3) is 0xFF010203. Each value must
// fit in 8 bits or it spills into the channel above.
std::uint32_t argb(unsigned a, unsigned r, unsigned g, unsigned b)
{
    return a << 24 | r << 16 | g << 8 | b;
}

// A sample as 8 bits: low depths stretched, 16 bits cut to the high byte.
unsigned to8(unsigned v, int depth)
{
    // Depth 2, v = 2 gives 2*255/3 = 170. Depth 1 maps 1 to 255. Depth 16, v = 0xABCD gives 0xAB.
    return depth == 16 ? v >> 8 : depth == 8 ? v : v * 255 / ((1u << depth) - 1);
}

unsigned be16(const Bytes& b, std::size_t at)
{
    // tRNS keys for grey and RGB are stored as big-endian 16-bit values, whatever the image depth.
    return static_cast<unsigned>(b[at] << 8 | b[at + 1]);
}

// What a pixel of the file must come out as.
std::uint32_t expected(const Png& p, int x, int y)
{
    // Builds the reference pixel straight from the sample function and the chunks, independently
    // of the decoder. Types 0 and 2 take alpha from a tRNS key match, type 3 from a per-index
    // alpha table, and types 4 and 6 from their own alpha sample.
    const auto s = [&](int c) { return p.sample(x, y, c); };
    const auto v = [&](int c) { return to8(s(c), p.depth); };
    switch (p.colourType) {
    case 0: {
        // The key is compared with the raw sample, not the 8-bit value. A 16-bit key therefore
        // matches only its exact 16-bit value, not every value sharing its high byte.
        const bool clear = p.trns.size() == 2 && s(0) == be16(p.trns, 0);
        return argb(clear ? 0 : 255, v(0), v(0), v(0));
    }
    case 2: {
        const bool clear =
            p.trns.size() == 6 && s(0) == be16(p.trns, 0) && s(1) == be16(p.trns, 2) && s(2) == be16(p.trns, 4);
        return argb(clear ? 0 : 255, v(0), v(1), v(2));
    }
    case 3: {
        const unsigned i = s(0);
        // With tRNS {0, 128, 255}, index 1 gets alpha 128 and any index from 3 up stays opaque.
        const unsigned a = i < p.trns.size() ? p.trns[i] : 255;
        return a << 24 | p.palette.at(i);
    }
    case 4: return argb(v(1), v(0), v(0), v(0));
    default: return argb(v(3), v(0), v(1), v(2));
    }
}

// trns holds the raw tRNS chunk body; empty means the file gets no tRNS chunk.
struct Case {
    int colourType, depth;
    Bytes trns;
};

Png makePng(const Case& c, bool interlaced)
{
    Png p;
    p.width = 13; // odd sizes: Adam7 passes of every size, partly filled bytes
    p.height = 9;
    p.colourType = c.colourType;
    p.depth = c.depth;
    p.interlaced = interlaced;
    // top is the largest sample at the depth: 1 at depth 1, 255 at depth 8, 65535 at depth 16.
    const unsigned top = c.depth == 16 ? 65535 : (1u << c.depth) - 1;
    // The modulus keeps every sample within the depth. At depth 8, pixel (2, 0) channel 0 is 15838
    // % 256 = 222.
    p.sample = [top](int x, int y, int ch) {
        return static_cast<unsigned>(x * 7919 + y * 104729 + ch * 31) % (top + 1);
    };
    // One entry per possible index, so palette.at in expected() finds a colour for every sample.
    if (c.colourType == 3)
        for (unsigned i = 0; i <= top; ++i)
            p.palette.push_back((i * 0x3A5F17u) & 0xFFFFFF);
    p.trns = c.trns;
    return p;
}

} // namespace

TEST(PicturePng, EveryColourTypeAndDepthPlainAndInterlacedWithTransparency)
{
    // tRNS: the grey / RGB value of the pixel (2, 0), and alphas for the
    // first three palette entries only.
    const Png probe = makePng({0, 16, {}}, false);
    // Pixel (2, 0) at depth 16 is 15838, used below as the grey key, so exactly that pixel must
    // come out clear.
    const unsigned grey16 = probe.sample(2, 0, 0);
    const Png rgb8 = makePng({2, 8, {}}, false);
    // The first fifteen cases are every colour type and depth pair the PNG format allows. The last
    // three add tRNS. Each RGB key is written as a high byte of 0 and a low byte equal to the
    // 8-bit sample, because every tRNS value takes two bytes.
    const Case cases[] = {
        {0, 1, {}},
        {0, 2, {}},
        {0, 4, {}},
        {0, 8, {}},
        {0, 16, {}},
        {2, 8, {}},
        {2, 16, {}},
        {3, 1, {}},
        {3, 2, {}},
        {3, 4, {}},
        {3, 8, {}},
        {4, 8, {}},
        {4, 16, {}},
        {6, 8, {}},
        {6, 16, {}},
        {0, 16, {static_cast<std::uint8_t>(grey16 >> 8), static_cast<std::uint8_t>(grey16)}},
        {2,
         8,
         {0, static_cast<std::uint8_t>(rgb8.sample(2, 0, 0)), 0, static_cast<std::uint8_t>(rgb8.sample(2, 0, 1)), 0,
          static_cast<std::uint8_t>(rgb8.sample(2, 0, 2))}},
        {3, 4, {0, 128, 255}},
    };
    // Every case is decoded twice, plain and Adam7, so both row orders reach every unpacking path.
    for (const Case& c : cases)
        for (const bool interlaced : {false, true}) {
            const Png p = makePng(c, interlaced);
            const std::string name = "type " + std::to_string(c.colourType) + ", depth " + std::to_string(c.depth)
                + (c.trns.empty() ? "" : ", tRNS") + (interlaced ? ", Adam7" : "");
            const auto r = cover::picture::decode(pngFile(p, 2));
            ASSERT_TRUE(r.picture) << name << ": " << cover::picture::toString(r.error);
            EXPECT_EQ(r.picture->kind, cover::picture::Kind::Png);
            ASSERT_EQ(r.picture->width, 13) << name;
            ASSERT_EQ(r.picture->height, 9) << name;
            const auto& f = r.picture->frames.at(0);
            // Only the first three wrong pixels of a case add a failure, which keeps the output
            // short; the first failure already fails the test.
            int wrong = 0;
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 13; ++x)
                    if (picture_test::pixel(f, x, y) != expected(p, x, y) && wrong++ < 3)
                        ADD_FAILURE() << name << " at " << x << "," << y << std::hex << ": have 0x"
                                      << picture_test::pixel(f, x, y) << ", want 0x" << expected(p, x, y);
            // A separate check that the keyed pixel really is clear, so expected() and the decoder
            // cannot agree by both ignoring the key. Palette cases are left out because their
            // alpha goes by index, not by pixel (2, 0).
            if (!c.trns.empty() && c.colourType != 3) {
                EXPECT_EQ(picture_test::pixel(f, 2, 0) >> 24, 0u) << name;
            }
        }
}

TEST(PicturePng, DamagedOrOversizedFilesAreRefusedWithANamedError)
{
    const Png good = makePng({2, 8, {}}, false);
    const Bytes file = pngFile(good);
    // 8 signature bytes, 4 of length, 4 of type and 13 of IHDR data put the first IHDR CRC byte at
    // offset 29.
    const std::size_t ihdrCrc = 8 + 8 + 13;
    // A minimal file with a chosen size and a little deflated IDAT, so that only the header
    // decides the outcome.
    const auto withIhdr = [](Png p, std::uint32_t w, std::uint32_t h) {
        Bytes out = kSignature;
        p.width = w;
        p.height = h;
        chunk(out, "IHDR", ihdr(p));
        chunk(out, "IDAT", compress(Bytes(64, 0)));
        chunk(out, "IEND", {});
        return out;
    };
    struct Bad {
        const char* name;
        Bytes bytes;
        Error want;
        // Default limits unless a case sets its own; only the pixel-count case does.
        cover::picture::Limits limits = {};
    };
    std::vector<Bad> cases;
    cases.push_back({"signature only", kSignature, Error::Truncated});
    cases.push_back({"IHDR cut", Bytes(file.begin(), file.begin() + 20), Error::Truncated});
    {
        Bytes b = file;
        b[ihdrCrc] ^= 1;
        cases.push_back({"IHDR CRC wrong", b, Error::Corrupt});
    }
    {
        Bytes b = file;
        b[findChunk(b, "IDAT") + 9] ^= 0x55; // inside the compressed data; the CRC no longer matches
        cases.push_back({"IDAT CRC wrong", b, Error::Corrupt});
    }
    // 2^31-1 is the largest side PNG allows, so it passes the format rule and fails on size.
    // 2^32-1 breaks the format rule itself, which is why it is BadHeader and not TooLarge.
    cases.push_back({"width 2^31-1", withIhdr(good, 0x7FFFFFFF, 1), Error::TooLarge});
    cases.push_back({"height 2^31-1", withIhdr(good, 1, 0x7FFFFFFF), Error::TooLarge});
    cases.push_back({"width 2^32-1", withIhdr(good, 0xFFFFFFFF, 1), Error::BadHeader});
    // 70000 is legal for PNG, so TooLarge here comes from the default side limit.
    cases.push_back({"side beyond the limit", withIhdr(good, 70000, 1), Error::TooLarge});
    cases.push_back({"zero width", withIhdr(good, 0, 5), Error::BadHeader});
    // 4096*4096 = 16,777,216 pixels against a cap of 1,048,576.
    cases.push_back({"pixels beyond the limit", withIhdr(good, 4096, 4096), Error::TooLarge, {.maxPixels = 1u << 20}});
    {
        Png p = good;
        // Colour type 5 does not exist, and RGB is allowed only at 8 or 16 bits.
        p.colourType = 5;
        cases.push_back({"colour type 5", withIhdr(p, 4, 4), Error::BadHeader});
        p.colourType = 2;
        p.depth = 4;
        cases.push_back({"RGB at depth 4", withIhdr(p, 4, 4), Error::BadHeader});
    }
    {
        Png p = makePng({3, 8, {}}, false);
        p.palette.clear();
        cases.push_back({"palette image without PLTE", pngFile(p), Error::BadHeader});
    }
    {
        Bytes b = kSignature;
        chunk(b, "IHDR", ihdr(good));
        chunk(b, "IEND", {});
        cases.push_back({"no IDAT", b, Error::Corrupt});
    }
    {
        Bytes b = kSignature;
        // IDAT comes before IHDR.
        chunk(b, "IDAT", compress(Bytes(64, 0)));
        chunk(b, "IHDR", ihdr(good));
        cases.push_back({"IHDR not first", b, Error::BadHeader});
    }
    for (const Bad& c : cases) {
        cover::picture::Options o;
        o.limits = c.limits;
        const auto r = cover::picture::decode(c.bytes, o);
        EXPECT_FALSE(r.picture) << c.name;
        EXPECT_EQ(r.error, c.want) << c.name << ": have " << cover::picture::toString(r.error) << ", want "
                                   << cover::picture::toString(c.want);
    }
}

TEST(PicturePng, AFileCutShortShowsTheRowsItHas)
{
    Png p;
    p.width = 64;
    p.height = 64;
    p.colourType = 2;
    // Noise does not compress: the data runs evenly through the file.
    p.sample = [](int x, int y, int c) {
        // A multiplicative hash gives samples that deflate barely compresses, so half the file
        // holds roughly half the image data.
        return static_cast<unsigned>((x * 2654435761u + y * 40503u + c * 977u) >> 7) % 256;
    };
    for (const bool interlaced : {false, true}) {
        p.interlaced = interlaced;
        Bytes b = pngFile(p, 8);
        b.resize(b.size() / 2);
        const auto r = cover::picture::decode(b);
        const char* name = interlaced ? "Adam7" : "plain";
        ASSERT_TRUE(r.picture) << name << ": " << cover::picture::toString(r.error);
        const auto& f = r.picture->frames[0];
        ASSERT_EQ(f.width, 64);
        ASSERT_EQ(f.height, 64);
        // Pixel (8, 0) is in row 0 and also in the first Adam7 pass, where x and y are both
        // multiples of 8. It has arrived in either order.
        EXPECT_EQ(picture_test::pixel(f, 8, 0), expected(p, 8, 0)) << name; // in the first row and the first pass
        if (!interlaced) {
            // Only the plain file is checked here: its last row lies past the cut and is left
            // transparent black.
            EXPECT_EQ(picture_test::pixel(f, 3, 63), 0u); // never came: transparent
        }
    }
    // Nothing but the chunks before the image data: no row at all.
    Bytes b = pngFile(p);
    // Cut inside the IDAT chunk, before any row is whole. The result is no picture rather than an
    // empty one.
    b.resize(findChunk(b, "IDAT") + 10);
    EXPECT_FALSE(cover::picture::decode(b).picture);
}

// A file cut short, fitted as it decodes, is the whole decode (its missing
// rows transparent) scaled: the destination row where the decoded part ends
// blends what came with the transparent rest, the rows below stay clear.
TEST(PicturePng, AFileCutShortFitsAsItsWholeDecodeScaled)
{
    Png p;
    p.width = 64;
    p.height = 64;
    p.colourType = 2;
    p.sample = [](int x, int y, int c) {
        return static_cast<unsigned>((x * 2654435761u + y * 40503u + c * 977u) >> 7) % 256;
    };
    Bytes cut = pngFile(p, 8);
    cut.resize(cut.size() / 2);
    // A file cut by the test and a damaged file kept in the corpus go through the same check.
    const struct {
        const char* name;
        Bytes bytes;
    } files[] = {{"cut in half", cut},
                 {"damaged in the corpus", picture_test::corpusFile("findings/png-fitted-edge-row.png")}};
    for (const auto& file : files) {
        const auto whole = cover::picture::decode(file.bytes);
        ASSERT_TRUE(whole.picture) << file.name;
        // Each size divides 64 rows differently, so the row where decoding stops falls at a
        // different fraction of a destination row.
        for (const auto& [w, h] : {std::pair{7, 5}, {24, 17}, {13, 30}, {31, 31}}) {
            cover::picture::Options o;
            o.fitWidth = w;
            o.fitHeight = h;
            const auto fitted = cover::picture::decode(file.bytes, o);
            ASSERT_TRUE(fitted.picture) << file.name;
            EXPECT_EQ(fitted.picture->frames[0].pixels,
                      cover::picture::scaleArea(whole.picture->frames[0], w, h).pixels)
                << file.name << " at " << w << "x" << h;
        }
    }
}

// Fitting gives what scaling the decoded picture afterwards gives, to the
// bit: row by row as decoded, or (Adam7) after the decode.
TEST(PicturePng, FitsToASizeAsItDecodes)
{
    // 37x23 RGBA, with sizes that cannot divide evenly into the fit targets.
    Png p = makePng({6, 8, {}}, false);
    p.width = 37;
    p.height = 23;
    for (const bool interlaced : {false, true}) {
        p.interlaced = interlaced;
        const Bytes b = pngFile(p);
        const auto full = cover::picture::decode(b);
        ASSERT_TRUE(full.picture);
        // 37x5 keeps the width but squeezes the height, and 50x40 enlarges both sides.
        for (const auto& [w, h] : {std::pair{10, 7}, std::pair{37, 5}, std::pair{50, 40}}) {
            cover::picture::Options o;
            o.fitWidth = w;
            o.fitHeight = h;
            const auto fitted = cover::picture::decode(b, o);
            ASSERT_TRUE(fitted.picture);
            // width stays the natural 37 even when the frame holds fitted pixels.
            EXPECT_EQ(fitted.picture->width, 37);
            EXPECT_EQ(fitted.picture->frames[0].pixels, cover::picture::scaleArea(full.picture->frames[0], w, h).pixels)
                << (interlaced ? "Adam7 " : "") << w << "x" << h;
        }
    }
}

TEST(PicturePng, IconEntriesDecodeAsPng)
{
    Png p = makePng({6, 8, {}}, false);
    p.width = 32;
    p.height = 32;
    // An icon entry whose image bytes are a whole PNG file, with colours 0 and 32 bits in the
    // directory.
    picture_test::IconEntry e;
    e.colours = 0;
    e.bitCount = 32;
    e.image = pngFile(p);
    const auto r = cover::picture::decode(picture_test::iconFile({e}));
    ASSERT_TRUE(r.picture) << cover::picture::toString(r.error);
    EXPECT_EQ(r.picture->kind, cover::picture::Kind::Icon);
    EXPECT_EQ(r.picture->width, 32);
    EXPECT_EQ(picture_test::pixel(r.picture->frames[0], 5, 7), expected(p, 5, 7));

    // The PNG decoder's own checks hold for an entry too.
    Bytes cut = e.image;
    // The same IHDR CRC byte as in the damaged-file test, now inside the embedded PNG. The Corrupt
    // error passes through the icon decoder unchanged.
    cut[8 + 8 + 13] ^= 1;
    e.image = cut;
    EXPECT_EQ(cover::picture::decode(picture_test::iconFile({e})).error, Error::Corrupt);
}
